#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

bool AllZero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

TEST(PageMemory, IsZeroFilledAndCounted) {
    constexpr size_t kSize = size_t{1} << 20;
    const auto before = platform::ReadCounters();
    for (int round = 0; round < 2; ++round) {
        auto* block = static_cast<uint8_t*>(platform::PageAlloc(kSize));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, kSize));
        std::memset(block, 0xAB, kSize);  // a reused block must come back zeroed
        platform::PageFree(block);
    }
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 2u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 2u);
}

TEST(PageMemory, ZeroSizeAndNullAreNotCounted) {
    const auto before = platform::ReadCounters();
    EXPECT_EQ(platform::PageAlloc(0), nullptr);
    platform::PageFree(nullptr);
    EXPECT_FALSE(platform::PageBuffer::Allocate(0));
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
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u);
    moved.Reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 2u);
}

TEST(DibLock, YieldsTheBlockOrNothing) {
    uint8_t bytes[16] = {};
    imageio3::DibBlock block{bytes, sizeof bytes};
    const platform::DibLock lock(&block);
    EXPECT_EQ(lock.data(), bytes);
    EXPECT_EQ(lock.size(), sizeof bytes);

    imageio3::DibBlock empty{nullptr, 16};
    EXPECT_FALSE(platform::DibLock(&empty));
    EXPECT_FALSE(platform::DibLock(nullptr));
}

}  // namespace
