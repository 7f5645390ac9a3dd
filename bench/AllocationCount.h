// Heap allocations made by the whole process while counting is on, counted by
// a malloc that this benchmark puts in front of the C library's: every
// thread's, the library's own included. Linked only into benchmarks; while
// counting is off, an allocation pays one relaxed load of a flag.
#pragma once

#include <cstdint>

namespace tslbench {

// Counts from zero until the matching stop, which gives the count.
void StartCountingAllocations();
uint64_t StopCountingAllocations();

}  // namespace tslbench
