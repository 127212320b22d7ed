// Layer: document, above the codec: classification, the image document, one
// loader per kind and the built-in pictures. May use every layer below it.
//
// One opened picture: its path, descriptor and raster, EXIF record and, once a
// collage document has been read, the collage component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/loader.h"
#include "raster/fit_geometry.h"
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

    // What loaders hand over; the document holds at most one raster. Only the
    // layout fields of `layout` are taken, never its bits, and the raster held
    // until then is released.
    // The picture's layout without pixels.
    void Describe(const ImageDesc& layout);
    // The picture's layout with `raster`, the stride x height bytes it describes.
    void Take(const ImageDesc& layout, platform::PageBuffer raster);
    void ReleaseRaster();
    // After a reduced decode: the whole picture's size, at which fit and fill
    // place the raster, so the reduction changes its sharpness and never where
    // it lands. Taking or describing a raster resets it to the raster's own size.
    void PlaceAs(PictureSize whole) { placed_ = whole; }

    // Loaded at the first call and kept until the document is destroyed; empty
    // when it cannot be loaded.
    const ComponentRef& Collage();

    // Reads the attached file's EXIF record afresh into exif(); false without a
    // codec object, with the block as it was.
    bool ReadExif();

    // The codec object of a codec header read, kept for the load that follows so
    // that it reads the file the header read mapped and knows its header.
    void KeepCodec(std::unique_ptr<CodecImage> codec) { codec_ = std::move(codec); }
    // The kept codec object, else a new one; null when none can be made.
    std::unique_ptr<CodecImage> TakeCodec();

    const Services& services() const { return services_; }
    // Empty until Attach succeeds.
    const std::string& path() const { return path_; }
    // After ReadInfo the picture's size, after Load the raster too.
    const ImageDesc& desc() const { return desc_; }
    // The size fit and fill compute their geometry from.
    PictureSize placedSize() const { return placed_; }
    // All zero until ReadExif.
    const ExifBlock& exif() const { return exif_; }

private:
    Services services_;
    std::string path_;
    FileKind kind_ = FileKind::Refused;
    ImageDesc desc_{};
    PictureSize placed_{};
    platform::PageBuffer raster_;
    ExifBlock exif_{};
    ComponentRef collage_;
    std::unique_ptr<CodecImage> codec_;
};

// A document layout of width x height at `bitsPerPixel`: reserved 0, planes 1,
// the even stride, bits null.
ImageDesc DocumentLayout(int32_t width, int32_t height, int32_t bitsPerPixel = 24);

// Zero-filled memory for the raster `layout` describes; empty when it cannot be had.
platform::PageBuffer AllocateRaster(const ImageDesc& layout);

}  // namespace imageio3
