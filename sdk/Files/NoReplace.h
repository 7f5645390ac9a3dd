// Moving a name to another without replacing what lies there, on every file
// system: the one way the files library gives a file a name that must be
// free.
#pragma once

namespace tsl {

// Gives `from` in the open folder `fromFolder` the name `to` in `toFolder`,
// only while nothing lies at `to`, a link to nothing included (false,
// EEXIST). Atomic where the file system can refuse a rename over a name;
// elsewhere a second name is made, which replaces nothing either, and the
// first dropped; and what takes no second name (a folder, or anything on a
// file system without hard links) is renamed just after `to` was seen free,
// where only someone who may change that folder could come between.
bool RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace tsl
