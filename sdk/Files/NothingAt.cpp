#include "Files/NothingAt.h"

#include <sys/stat.h>

#include <cerrno>

namespace tsl {

bool NothingAt(const char* path) {
    struct stat st;
    if (!path || ::lstat(path, &st) == 0) {
        errno = path ? EEXIST : EINVAL;
        return false;
    }
    return errno == ENOENT;
}

}  // namespace tsl
