// Whether a file may grow to a size under the process's file size limit. A
// write past it raises SIGXFSZ, which ends the process unless it chose
// otherwise: a library cannot choose that for its caller, so every writer of
// ours asks first and fails as on a full disk instead.
#pragma once

#include <cstdint>

namespace tsl {

// True when a file of `size` bytes stays within RLIMIT_FSIZE; false with
// errno EFBIG when it would pass it. Asked at each write, since the limit is
// the process's and may change while a file is written.
bool WithinFileSizeLimit(uint64_t size);

}  // namespace tsl
