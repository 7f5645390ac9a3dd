// Moving a name out of the way as it stands: a program that cannot take what
// lies at a name (a FIFO, a socket, a folder, bytes it cannot read) keeps it
// under another name without opening it, where opening alone may wait or act.
#pragma once

namespace tsl {

// Gives what lies at `from`, a link too, the name `to`, never replacing
// what lies there. Both are reached as the files library's readers and
// writers reach them (PathWalk), and a link at `from` that they would not
// follow is not moved either. False, errno set, when nothing was moved
// (EEXIST: something at `to`; EACCES: a link on the way or at `from` that
// they would not follow).
bool MoveAside(const char* from, const char* to);

}  // namespace tsl
