// A codec picture file opened and read as a host does it: Open (slot 3), then Read
// (slot 4) as is into a raster of the header's size, and adapted into a 32-bit
// raster with an alpha plane. This reaches the module's own row expansion of
// every depth, mask and palette a decoder hands over. The input's first byte
// picks the file's extension and the depth mode; the rest is the file.
#include <array>
#include <vector>

#include "component/image_io.h"
#include "fuzz_target.h"
#include "harness.h"

namespace {

using namespace imageio3;

constexpr std::array kExtensions = {"jpg", "tif", "bmp", "ico", "gif", "wmf"};

// A host raster of `width` x `height` at `bitsPerPixel`, or empty when a host
// could not hold it.
struct HostRaster {
    HostRaster(int32_t width, int32_t height, int32_t stride, int16_t bitsPerPixel) {
        const uint64_t bytes = uint64_t(stride) * uint64_t(height);
        if (width <= 0 || height <= 0 || stride <= 0 || bytes > fuzz::kLargestHostBuffer) return;
        pixels.resize(bytes);
        desc = ImageDesc{0, width, height, stride, 1, bitsPerPixel, pixels.data()};
    }
    explicit operator bool() const { return desc.bits != nullptr; }
    std::vector<uint8_t> pixels;
    ImageDesc desc{};
};

void Read(ImageIO& io, uint8_t deliveryMode, HostRaster& raster, ImageDesc* alpha) {
    ReadRequest request{};
    request.size = sizeof request;
    request.deliveryMode = deliveryMode;
    CallSlot<ReadFn>(&io, kSlotRead, &request, 1, &raster.desc, static_cast<void*>(alpha), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::PageBalance balance;
    const std::string name = std::string("input.") + kExtensions[data[0] % kExtensions.size()];
    const std::string path = fuzz::WriteScratchFile(name.c_str(), data + 1, size - 1);
    ImageIO io(nullptr, Services::Default());

    OpenRequest request{};
    request.size = sizeof request;
    request.depthMode = (data[0] / kExtensions.size()) % 2;
    ImageDesc header{};
    if (!CallSlot<OpenFn>(&io, kSlotOpen, path.c_str(), &request, 1, &header)) return 0;

    HostRaster asIs(header.width, header.height, header.stride, header.bitsPerPixel);
    if (!asIs) return 0;
    Read(io, kDeliverAsIs, asIs, nullptr);

    HostRaster adapted(header.width, header.height, header.width * 4, 32);
    HostRaster alpha(header.width, header.height, header.width, 8);
    if (adapted && alpha) Read(io, kDeliverAdapted, adapted, &alpha.desc);
    return 0;
}
