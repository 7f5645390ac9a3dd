// A process that permission bits hold: root ignores them, so a test about a
// folder the user may not write runs that part, in a child, as uid 65534.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

namespace tsltest {

constexpr uid_t kNobody = 65534;

// In a forked child only: as root, becomes kNobody (no groups); as anyone
// else, stays. System calls alone, since the parent may have had threads.
inline bool BecomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    return syscall(SYS_setgroups, 0, nullptr) == 0 &&
           syscall(SYS_setresgid, kNobody, kNobody, kNobody) == 0 &&
           syscall(SYS_setresuid, kNobody, kNobody, kNobody) == 0;
}

// Who the files of such a child must belong to.
inline uid_t OrdinaryUser() {
    return geteuid() == 0 ? kNobody : geteuid();
}

}  // namespace tsltest
