/*
 * Creates empty files in the test's folder, attaches documents to them and checks the descriptor
 * and raster that loading leaves behind. OneSibling writes the picture size and seed into the
 * double's control block before the test body runs, so a test can later pass the same numbers to
 * HasLayout and HoldsPattern. Both checks return an AssertionResult, so a failure prints the
 * values found beside those expected.
 */
#include "sibling_fixture.h"

namespace siblingtest {

std::string SiblingFixture::MakeFile(const std::string& name) const {
    const auto path = dir_ / name;
    testsupport::WriteFile(path, {});
    return path.string();
}

std::unique_ptr<imageio3::ImageDocument> SiblingFixture::Attached(const std::string& name) const {
    auto document = std::make_unique<imageio3::ImageDocument>(services_);
    // The file must exist before Attach is called; a refusal becomes null, which the tests assert
    // on first.
    if (!document->Attach(MakeFile(name).c_str())) return nullptr;
    return document;
}

OneSibling::OneSibling(const char* module, int32_t width, int32_t height, uint8_t seed) : sibling_(module) {
    sibling_.control().width = width;
    sibling_.control().height = height;
    sibling_.control().pixelSeed = seed;
}

imageio3::LoadOptions PlainLoad(const imageio3::ImageDesc* fitTarget) {
    imageio3::LoadOptions options;
    options.fitTarget = fitTarget;
    return options;
}

testing::AssertionResult HasLayout(const imageio3::ImageDesc& desc, int32_t width, int32_t height,
                                   int32_t stride) {
    // The bits pointer is left out on purpose, so the check also fits a document that has only
    // read its info.
    if (desc.reserved == 0 && desc.width == width && desc.height == height && desc.stride == stride &&
        desc.planes == 1 && desc.bitsPerPixel == 24)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "descriptor " << desc.reserved << ", " << desc.width << " x " << desc.height << ", stride "
           << desc.stride << ", planes " << desc.planes << ", " << desc.bitsPerPixel << " bits; expected "
           << width << " x " << height << ", stride " << stride;
}

testing::AssertionResult HoldsPattern(const imageio3::ImageDesc& desc, uint8_t seed, int64_t rows) {
    if (!desc.bits) return testing::AssertionFailure() << "no raster";
    const int64_t count = rows < 0 ? desc.height : rows;
    // Columns run over the whole stride, so padding counts too: with 5 pixels and stride 16, byte
    // 15 is compared as well. With seed 9, byte 2 of row 1 must be 9 + 7 + 6 = 22.
    for (int64_t row = 0; row < count; ++row)
        for (int64_t column = 0; column < desc.stride; ++column) {
            const uint8_t actual = desc.bits[row * desc.stride + column];
            const uint8_t expected = doubles::PatternByte(seed, row, column);
            if (actual != expected)
                return testing::AssertionFailure() << "row " << row << " byte " << column << " is "
                                                   << int{actual} << ", expected " << int{expected};
        }
    return testing::AssertionSuccess();
}

uint64_t ModuleLoads() { return platform::ReadCounters().moduleLoads; }
uint64_t PageAllocs() { return platform::ReadCounters().pageAllocs; }
// Converts as doubles::Addr does, so the result can be compared with a recorded pointer argument.
int64_t Addr(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace siblingtest
