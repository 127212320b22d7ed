/*
 * Owns page memory through PageBuffer and tallies each successful allocation and free. A countdown
 * can make one chosen allocation fail, so that callers' failure paths can be exercised.
 */
#include <atomic>
#include <cstdint>
#include <utility>

#include "counters.h"
#include "platform/platform.h"
#include "system.h"

namespace platform {
namespace {

// Allocations left before the one that fails; negative when none is to fail.
std::atomic<int64_t> allocationsBeforeFailure{-1};

bool FailThisAllocation() {
    if (allocationsBeforeFailure.load() < 0) return false;
    // fetch_sub returns the value before the decrement. After a skip of 2 the calls see 2, 1 and
    // 0, so the third fails; the counter is then -1 and later ones proceed.
    return allocationsBeforeFailure.fetch_sub(1) == 0;
}

void* PageAlloc(size_t size) {
    // A zero size returns null without using up a step of the countdown.
    if (size == 0 || FailThisAllocation()) return nullptr;
    void* block = detail::SystemAllocate(size);
    if (!block) return nullptr;
    ++detail::Tallies().pageAllocs;
    detail::Tallies().pageBytes.Add(size);
    return block;
}

void PageFree(void* block, size_t size) {
    if (!block) return;
    detail::SystemFree(block);
    ++detail::Tallies().pageFrees;
    detail::Tallies().pageBytes.Remove(size);
}

}  // namespace

void FailPageAllocation(uint64_t skip) { allocationsBeforeFailure = static_cast<int64_t>(skip); }

PageBuffer PageBuffer::Allocate(size_t size) {
    PageBuffer buffer;
    buffer.data_ = static_cast<uint8_t*>(PageAlloc(size));
    if (buffer.data_) buffer.size_ = size;
    return buffer;
}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    // Without this test a self-move would free the buffer's own block and then keep pointing to
    // it.
    if (this != &other) {
        PageFree(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void PageBuffer::Reset() {
    PageFree(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
