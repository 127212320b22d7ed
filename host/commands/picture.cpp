/*
 * Wraps the module's open, read, close and save calls and owns the pixel memory they use. An
 * OpenPicture opens in its constructor and closes in its destructor, so its reads belong in
 * between. HostRaster and AlphaPlane pair a byte vector with an ImageDesc whose bits points into
 * that vector, and the two must be kept in step.
 */
#include "picture.h"

#include <cstring>
#include <utility>

#include "imageio3/exif_info.h"

namespace host {

// Both factors are widened to size_t first, so the byte count is not worked out in 32-bit signed
// arithmetic. The 0xFF fill is what makes an unwritten raster white.
HostRaster::HostRaster(int32_t width, int32_t height)
    : bytes(static_cast<size_t>(imageio3::DocumentStride(width, 3)) * static_cast<size_t>(height), 0xFF) {
    desc.width = width;
    desc.height = height;
    desc.stride = static_cast<int32_t>(imageio3::DocumentStride(width, 3));
    desc.planes = 1;
    desc.bitsPerPixel = 24;
    desc.bits = bytes.data();
}

HostRaster::HostRaster(HostRaster&& other) noexcept : bytes(std::move(other.bytes)), desc(other.desc) {
    // Taken again from the vector that now owns the memory. The source's pointer is cleared, so it
    // does not go on pointing at pixels it gave away.
    desc.bits = bytes.data();
    other.desc.bits = nullptr;
}

HostRaster& HostRaster::operator=(HostRaster&& other) noexcept {
    bytes = std::move(other.bytes);
    desc = other.desc;
    desc.bits = bytes.data();
    other.desc.bits = nullptr;
    return *this;
}

AlphaPlane::AlphaPlane(const imageio3::ImageDesc& raster)
    : bytes(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height), 0xFF) {
    desc.width = raster.width;
    desc.height = raster.height;
    // Rows are one byte per pixel without padding, so this stride differs from the raster's and
    // Flatten steps through the two separately.
    desc.stride = raster.width;
    desc.planes = 1;
    desc.bitsPerPixel = 8;
    desc.bits = bytes.data();
}

void AlphaPlane::Flatten(imageio3::ImageDesc& raster) const {
    for (int32_t y = 0; y < raster.height; ++y)
        for (int32_t x = 0; x < raster.width; ++x) {
            const unsigned a = bytes[static_cast<size_t>(y) * static_cast<size_t>(desc.stride) + static_cast<size_t>(x)];
            uint8_t* pixel = raster.bits + static_cast<ptrdiff_t>(y) * raster.stride + x * 3;
            // Mixes with white; the 127 makes the division round to the nearest value. A channel
            // of 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177, alpha 255 keeps the
            // channel and alpha 0 gives 255.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((pixel[c] * a + 255 * (255 - a) + 127) / 255);
        }
}

OpenPicture::OpenPicture(const ModuleHost& module, const char* path, uint8_t depthMode) : module_(module) {
    imageio3::OpenRequest request{};
    request.size = imageio3::kRequestSize;
    request.depthMode = depthMode;
    open_ = module_.Call<imageio3::OpenFn>(imageio3::kSlotOpen, path, &request, 1, &header_) != 0;
}

OpenPicture::~OpenPicture() {
    // A failed open left open_ false, and there is then nothing of this object's to close.
    if (open_) module_.Call<imageio3::CloseFn>(imageio3::kSlotClose);
}

bool OpenPicture::Read(uint8_t deliveryMode, imageio3::ImageDesc& raster, void* auxiliary) const {
    imageio3::ReadRequest request{};
    request.size = imageio3::kRequestSize;
    request.deliveryMode = deliveryMode;
    return module_.Call<imageio3::ReadFn>(imageio3::kSlotRead, &request, 1, &raster, auxiliary, 0) != 0;
}

bool OpenPicture::ReadExif(imageio3::ExifRecord& record) const {
    imageio3::ReadRequest request{};
    request.size = imageio3::kRequestSize;
    request.exifMode = imageio3::kExifOnly;
    imageio3::ImageDesc unused{};
    // Cleared so that nothing from an earlier use is left, then given its size before the call.
    // The record travels as the auxiliary argument, and unused only fills the raster's place.
    record = imageio3::ExifRecord{};
    record.recordSize = imageio3::kExifRecordSize;
    return module_.Call<imageio3::ReadFn>(imageio3::kSlotRead, &request, 1, &unused, static_cast<void*>(&record),
                                          0) != 0;
}

// A failed read, a file without EXIF data and a value above 8 all come back as 0: a stored 6 stays
// 6, a stored 9 becomes 0.
uint16_t OpenPicture::Orientation() const {
    imageio3::ExifRecord record;
    if (!ReadExif(record) || !record.exifResult) return 0;
    JPGEXIFINFO info;
    std::memcpy(&info, record.info, sizeof info);
    return info.orientation <= 8 ? info.orientation : 0;
}

bool SavePicture(const ModuleHost& module, const char* path, const imageio3::ImageDesc& raster, uint32_t dpi,
                 uint8_t quality) {
    imageio3::SaveRequest request{};
    // The request takes each resolution as a fraction, so 300 dpi is passed as 300 over 1, the
    // same both ways.
    request.xResolutionNumerator = dpi;
    request.xResolutionDenominator = 1;
    request.yResolutionNumerator = dpi;
    request.yResolutionDenominator = 1;
    request.quality = quality;
    return module.Call<imageio3::SaveFileFn>(imageio3::kSlotSaveFile, path, &raster, 1, &request) != 0;
}

}  // namespace host
