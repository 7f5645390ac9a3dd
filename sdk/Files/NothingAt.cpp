#include "Files/NothingAt.h"

#include <cerrno>

#include "Files/PathWalk.h"

namespace tsl {

bool NothingAt(const char* path) {
    if (!path) {
        errno = EINVAL;
        return false;
    }
    // Walked as a reader or writer walks it, so that "nothing there" is
    // what they would find: a folder on the way missing is nothing, a link
    // on the way they would not follow is not.
    const WalkedPath where(path, WalkedPath::Last::Kept);
    if (!where.open()) return errno == ENOENT;
    if (where.exists()) {
        errno = EEXIST;
        return false;
    }
    errno = ENOENT;
    return true;
}

}  // namespace tsl
