// Documents attached to empty files whose kinds are read through the sibling
// test doubles, and checks of what those loaders leave in the document.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "document/image_document.h"
#include "double_module.h"
#include "test_support.h"

namespace siblingtest {

class SiblingFixture : public testing::Test {
protected:
    // An empty file of that name in the test's folder; returns its path.
    std::string MakeFile(const std::string& name) const;
    // A document attached to a fresh empty file of that name (null if Attach fails).
    std::unique_ptr<imageio3::ImageDocument> Attached(const std::string& name) const;

    testsupport::TempDir dir_;
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    const imageio3::Services services_ = imageio3::Services::Default();
};

// The fixture with one sibling's double, reporting a picture of this size whose
// pixels follow the pattern of `seed`.
class OneSibling : public SiblingFixture {
protected:
    OneSibling(const char* module, int32_t width, int32_t height, uint8_t seed);
    testsupport::DoubleModule sibling_;
};

// The options of a plain load.
imageio3::LoadOptions PlainLoad(const imageio3::ImageDesc* fitTarget = nullptr);

// reserved 0, planes 1, 24 bits and the given size.
testing::AssertionResult HasLayout(const imageio3::ImageDesc& desc, int32_t width, int32_t height,
                                   int32_t stride);
// Byte c of raster row r (c < stride) is doubles::PatternByte(seed, r, c) for the
// first `rows` rows (all when negative).
testing::AssertionResult HoldsPattern(const imageio3::ImageDesc& desc, uint8_t seed, int64_t rows = -1);

uint64_t ModuleLoads();
uint64_t PageAllocs();
int64_t Addr(const void* pointer);

}  // namespace siblingtest
