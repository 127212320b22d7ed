// One JPEG 2000 or HTJ2K frame, a raw code stream or a JP2 file, through the DICOM
// component's frame decoder: the marker walk and decode budget, then OpenJPEG.
// The harness plays the data set: it describes the picture the code stream's
// own SIZ describes (16 bits a sample above 8 bits of precision), as far as a
// data set can (65535 rows and columns) and a host could hold it; beyond that
// it describes one sample, which the decoder must refuse cleanly.
#include <algorithm>
#include <string>

#include "fuzz_target.h"
#include "harness.h"
#include "j2k_codestream.h"
#include "j2k_container.h"
#include "j2k_markers.h"
#include "raster/image_desc.h"

namespace {

using namespace dicomio3;

constexpr uint64_t kLargestSide = 65535;

J2kGeometry DescribedBy(std::span<const uint8_t> frame) {
    constexpr J2kGeometry kOneSample{1, 1, 1, 1};
    std::string reason;
    const auto layout = LayoutOf(frame, reason);
    J2kSize size;
    if (!layout || !ReadJ2kSize(layout->codeStream, size, reason)) return kOneSample;
    const uint64_t width = size.image.x1 - size.image.x0;
    const uint64_t height = size.image.y1 - size.image.y0;
    if (width > kLargestSide || height > kLargestSide ||
        uint64_t(imageio3::DibStride(int64_t(width), 24)) * height > fuzz::kLargestHostBuffer)
        return kOneSample;
    const uint32_t precision = size.components[0].precision;
    return {uint32_t(width), uint32_t(height), uint32_t(size.components.size()), precision > 8 ? 2u : 1u};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> frame(data, size);
    const J2kGeometry geometry = DescribedBy(frame);
    std::string reason;
    const auto image = J2kImage::Decode(frame, geometry, reason);
    if (!image) {
        if (reason.empty()) fuzz::Fail("a frame refused without a reason");
        return 0;
    }
    const size_t samples = size_t{geometry.width} * geometry.height;
    for (uint32_t c = 0; c < geometry.components; ++c) {
        const J2kPlane plane = image->plane(c);
        if (!plane.samples) fuzz::Fail("a decoded component without samples");
        fuzz::Touch(reinterpret_cast<const uint8_t*>(plane.samples), samples * sizeof(int32_t));
    }
    return 0;
}
