// A DIB memory block converted as a host converts it: DibToRaster (slot 8) as a
// size query, then into a raster of exactly the reported size.
#include <algorithm>
#include <memory>
#include <vector>

#include "component/image_io.h"
#include "fuzz_target.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imageio3;
    fuzz::PageBalance balance;
    // A block of exactly the input's size, so that a read past it is seen.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::copy(data, data + size, bytes.get());
    DibBlock block{bytes.get(), size};
    ImageIO io(nullptr, Services::Default());

    ImageDesc raster{};
    if (!CallSlot<DibToRasterFn>(&io, kSlotDibToRaster, &block, &raster)) return 0;
    if (raster.bits) fuzz::Fail("a size query hands out pixels");
    if (raster.width <= 0 || raster.height <= 0) return 0;
    if (raster.stride < int64_t{raster.width} * 3) fuzz::Fail("a size query reports rows shorter than their pixels");
    const uint64_t rasterBytes = uint64_t(raster.stride) * uint64_t(raster.height);
    if (rasterBytes > fuzz::kLargestHostBuffer) return 0;

    std::vector<uint8_t> pixels(rasterBytes);
    raster.bits = pixels.data();
    CallSlot<DibToRasterFn>(&io, kSlotDibToRaster, &block, &raster);
    return 0;
}
