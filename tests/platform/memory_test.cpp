/*
 * Checks that page buffers arrive zeroed and own their block, and that a DIB lock gives access to
 * the bytes behind a handle. The page tests watch ownership through the platform's counters, which
 * they read before and after and compare as differences, because earlier work may already have
 * raised them. A block counts as freed when its buffer is reset, assigned over or destroyed, so
 * the scopes and the order of the readings matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

bool AllZero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

TEST(PageMemory, IsZeroFilledAndCounted) {
    constexpr size_t kSize = size_t{1} << 20;
    const auto before = platform::ReadCounters();
    // The first round's block is freed at the end of its scope, so the second allocation may be
    // given the same memory, still full of 0xAB unless it is cleared.
    for (int round = 0; round < 2; ++round) {
        auto block = platform::PageBuffer::Allocate(kSize);
        ASSERT_TRUE(block);
        EXPECT_TRUE(AllZero(block.data(), kSize));
        std::memset(block.data(), 0xAB, kSize);  // a reused block must come back zeroed
    }
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 2u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 2u);
}

TEST(PageMemory, ZeroSizeAndEmptyBuffersAreNotCounted) {
    const auto before = platform::ReadCounters();
    {
        platform::PageBuffer empty = platform::PageBuffer::Allocate(0);
        EXPECT_FALSE(empty);
        // Resetting an empty buffer, and destroying it and a default one at the end of this block,
        // must add no free.
        empty.Reset();
        platform::PageBuffer none;
    }
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.pageAllocs, before.pageAllocs);
    EXPECT_EQ(after.pageFrees, before.pageFrees);
}

TEST(PageBuffer, OwnsItsBlockThroughMovesAndReset) {
    const auto before = platform::ReadCounters();
    auto buffer = platform::PageBuffer::Allocate(64);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(AllZero(buffer.data(), 64));
    platform::PageBuffer moved = std::move(buffer);
    EXPECT_FALSE(buffer);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(moved);
    moved = platform::PageBuffer::Allocate(32);  // frees the first block
    // Only the assignment has freed anything so far; the move before it handed the 64-byte block
    // over.
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u);
    moved.Reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 2u);
}

TEST(DibLock, YieldsTheBlockOrNothing) {
    // Seventeen bytes, so a size rounded up to a multiple of 4, 8 or 16 would be noticed.
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const testsupport::DibMemory memory(bytes);
    const platform::DibLock lock(memory.handle());
    ASSERT_TRUE(lock);
    ASSERT_EQ(lock.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), lock.data()));

    EXPECT_FALSE(platform::DibLock(testsupport::DibMemory::Empty().handle()));
    EXPECT_FALSE(platform::DibLock(nullptr));
}

}  // namespace
