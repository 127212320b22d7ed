// One opened picture: its path, descriptor and raster, EXIF record and, once a
// collage document has been read, the collage component.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/loader.h"
#include "document/exif_block.h"
#include "document/file_kind.h"
#include "document/services.h"
#include "imageio3/imageio3.h"
#include "platform/platform.h"

namespace imageio3 {

// The options of one full load of the attached file.
struct LoadOptions {
    int32_t keepAlpha = 0;
    uint32_t thumbnailMode = 0;  // nonzero: the raster will be resampled to fitTarget
    const ImageDesc* fitTarget = nullptr;
};

class ImageDocument {
public:
    explicit ImageDocument(Services services);
    ~ImageDocument();
    ImageDocument(const ImageDocument&) = delete;
    ImageDocument& operator=(const ImageDocument&) = delete;

    // Classifies the path once: the kind it is given here decides every later
    // ReadInfo and Load, which fail on a document never attached.
    int32_t Attach(const char* path);
    int32_t ReadInfo(int32_t depthMode, uint16_t expectedTag);
    int32_t Load(const LoadOptions& options);

    // Raster replacement: the document holds at most one raster.
    // Releases the current raster, then allocates a zero-filled one of `size` bytes
    // into desc.bits. False (bits null) when it cannot be had; size 0 leaves bits null.
    bool ReplaceRaster(size_t size);
    // Releases the current raster and takes `raster` into desc.bits.
    void AdoptRaster(platform::PageBuffer raster);
    void ReleaseRaster();
    // Header-only descriptor: width, height, 24-bit stride and defaults, bits null.
    void DescribeHeaderOnly(int32_t width, int32_t height);

    const Services& services() const { return services_; }
    // Empty until Attach succeeds.
    const std::string& path() const { return path_; }

    ImageDesc desc{};
    ExifBlock exif{};
    ComponentRef collage;

private:
    Services services_;
    std::string path_;
    FileKind kind_ = FileKind::Refused;
    platform::PageBuffer raster_;
};

}  // namespace imageio3
