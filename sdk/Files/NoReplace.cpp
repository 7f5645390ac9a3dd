/*
 * Gives a file a new name only while that name is free: an atomic rename first, then a second
 * name, then a rename once `to` is seen free.
 */
#include "Files/NoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tsl {

bool RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the rename cannot refuse an existing name; any other failure, EEXIST
    // included, is the answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
        ::unlinkat(fromFolder, from, 0);
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st;
    // `to` is looked at without following a link, so a link to nothing also counts as taken.
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFolder, from, toFolder, to) == 0;
}

}  // namespace tsl
