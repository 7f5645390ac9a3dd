#include "Files/MoveAside.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "Files/NoReplace.h"
#include "Files/PathWalk.h"

namespace tsl {

bool MoveAside(const char* from, const char* to) {
    const WalkedPath source(from, WalkedPath::Last::Kept);
    if (!source.open()) return false;
    if (!source.exists() || source.name() == ".") {
        errno = source.exists() ? EISDIR : ENOENT;
        return false;
    }
    // Moved, a link another user put in a folder others may change would be
    // the program's own to use from then on.
    if (source.placedByAnother()) {
        errno = EACCES;
        return false;
    }
    const WalkedPath target(to, WalkedPath::Last::Kept);
    if (!target.open()) return false;
    if (target.exists()) {
        errno = EEXIST;
        return false;
    }
    // Whatever came to lie at `to` since it was looked at stays.
    return RenameWithoutReplacing(source.folder(), source.name().c_str(), target.folder(),
                                  target.name().c_str());
}

}  // namespace tsl
