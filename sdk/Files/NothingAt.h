// Whether a name is free: for a caller that makes a new file where nothing
// is, and must tell that apart from a link that leads nowhere, which it
// would otherwise write through.
#pragma once

namespace tsl {

// True when nothing at all lies at `path`, not even a link that points to
// nothing; asked of the name itself, without following a link at it or
// opening anything, its folders reached as the files library's readers and
// writers reach them (PathWalk). False, with errno set, when something is
// there or the name cannot be looked at (EACCES: a link on the way that
// they would not follow).
bool NothingAt(const char* path);

}  // namespace tsl
