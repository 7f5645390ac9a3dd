// Heap allocations made by the whole process, counted by a malloc that this
// benchmark puts in front of the C library's: every thread's, the library's
// own included. Linked only into benchmarks; nothing timed in a test pays
// for it.
#pragma once

#include <cstdint>

namespace tslbench {

uint64_t AllocationCount();

}  // namespace tslbench
