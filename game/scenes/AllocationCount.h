#pragma once
#include <cstdint>

namespace game {

// Calls of the global operator new so far, in a program that links the counting allocator
// (brannoch_alloc_count); measuring runs read it around the steps they time.
uint64_t AllocationCount();

}  // namespace game
