/*
 * Compares a planned size with the soft RLIMIT_FSIZE; an unreadable or infinite limit counts as no
 * limit.
 */
#include "Files/SizeLimit.h"

#include <sys/resource.h>

#include <cerrno>

namespace tsl {

bool WithinFileSizeLimit(uint64_t size) {
    rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        // errno is set only on refusal; a true result leaves it as it was.
        errno = EFBIG;
        return false;
    }
    return true;
}

}  // namespace tsl
