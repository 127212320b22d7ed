// Descriptor checks the tests share.
#pragma once

#include <gtest/gtest.h>

#include "imageio3/imageio3.h"

namespace testsupport {

// A 24-bit descriptor as this module fills it; `bits` is the caller's to check.
inline void ExpectDescriptor24(const imageio3::ImageDesc& desc, int64_t width, int64_t height, int64_t stride) {
    EXPECT_EQ(desc.reserved, 0);
    EXPECT_EQ(desc.width, width);
    EXPECT_EQ(desc.height, height);
    EXPECT_EQ(desc.stride, stride);
    EXPECT_EQ(desc.planes, 1);
    EXPECT_EQ(desc.bitsPerPixel, 24);
}

}  // namespace testsupport
