// One picture opened through the module, and the rasters the host reads it into.
#pragma once

#include <cstdint>
#include <vector>

#include "imageio3/imageio3.h"
#include "module_host.h"

namespace host {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

// A host-owned 24-bit raster in the module's layout (top row first, even stride),
// white until written.
struct HostRaster {
    HostRaster(int32_t width, int32_t height);
    HostRaster(HostRaster&& other) noexcept;
    HostRaster& operator=(HostRaster&& other) noexcept;
    HostRaster(const HostRaster&) = delete;
    HostRaster& operator=(const HostRaster&) = delete;
    ~HostRaster() = default;

    uint8_t* Pixel(int32_t x, int32_t y) { return bytes.data() + static_cast<size_t>(y) * Stride() + 3 * static_cast<size_t>(x); }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return bytes.data() + static_cast<size_t>(y) * Stride() + 3 * static_cast<size_t>(x);
    }
    size_t Stride() const { return static_cast<size_t>(desc.stride); }

    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};
};

// The alpha plane of an adaptation read: opaque unless the picture says otherwise.
struct AlphaPlane {
    explicit AlphaPlane(const imageio3::ImageDesc& raster);
    // Lays the raster's pixels on white by their alpha.
    void Flatten(imageio3::ImageDesc& raster) const;
    std::vector<uint8_t> bytes;
    imageio3::ImageDesc desc{};
};

// The module's current picture from a successful Open until this object goes.
class OpenPicture {
public:
    OpenPicture(const ModuleHost& module, const char* path, uint8_t depthMode = 0);
    ~OpenPicture();
    OpenPicture(const OpenPicture&) = delete;
    OpenPicture& operator=(const OpenPicture&) = delete;

    explicit operator bool() const { return open_; }
    const imageio3::ImageDesc& header() const { return header_; }

    bool Read(uint8_t deliveryMode, imageio3::ImageDesc& raster, void* auxiliary = nullptr) const;
    // The EXIF record read afresh from the file; false when the module cannot read it.
    bool ReadExif(imageio3::ExifRecord& record) const;
    // The EXIF orientation 1-8; 0 when the file records none.
    uint16_t Orientation() const;

private:
    const ModuleHost& module_;
    imageio3::ImageDesc header_{};
    bool open_ = false;
};

// Saves a 24-bit raster by the path's extension at `dpi` (JPEG at `quality`).
bool SavePicture(const ModuleHost& module, const char* path, const imageio3::ImageDesc& raster, uint32_t dpi,
                 uint8_t quality);

}  // namespace host
