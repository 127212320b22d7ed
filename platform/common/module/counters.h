#pragma once

#include <atomic>
#include <cstdint>

#include "platform/memory_tally.h"

namespace platform::detail {

// Plain tallies for tests; atomics only so that a stray second thread cannot tear them.
struct Tally {
    std::atomic<uint64_t> pageAllocs{0};
    std::atomic<uint64_t> pageFrees{0};
    std::atomic<uint64_t> moduleLoads{0};
    std::atomic<uint64_t> moduleUnloads{0};
    MemoryTally pageBytes;
};
Tally& Tallies();

}  // namespace platform::detail
