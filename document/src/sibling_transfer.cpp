/*
 * Passes paths out to separately loaded components and brings their reported sizes and pixels back
 * into the document. Reported dimensions are checked before the document changes.
 */
#include "document/sibling_transfer.h"

#include <cstring>

#include "raster/image_desc.h"

namespace imageio3 {

bool SiblingPath::Fits(const char* path) {
    if (!path) return false;
    const size_t length = std::strlen(path);
    return length > 0 && length <= static_cast<size_t>(siblings::kMaxSiblingPath);
}

SiblingPath::SiblingPath(const char* path) : fits_(Fits(path)) {
    // The terminating zero is not copied, so text_ must already hold one after the path.
    if (fits_) std::memcpy(text_.data(), path, std::strlen(path));
}

int32_t DescribeReportedSize(ImageDocument& document, int32_t width, int32_t height) {
    if (ReportedLayoutBytes(width, height, DocumentStride(width, 3)) < 0) return 0;
    document.Describe(DocumentLayout(width, height));
    return 1;
}

int32_t TakeOverRecord(ImageDocument& document, const ImageDesc* record, int32_t withPixels) {
    if (!record) return 0;
    const int64_t bytes = ReportedLayoutBytes(record->width, record->height, record->stride);
    // Missing pixels are an error only when they are wanted and the layout has bytes to fill.
    if (bytes < 0 || (withPixels && bytes > 0 && !record->bits)) return 0;
    ImageDesc layout{};
    CopyLayout(layout, *record);
    document.Describe(layout);
    // An empty picture succeeds with its description alone.
    if (!withPixels || bytes == 0) return 1;
    platform::PageBuffer raster = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
    if (!raster) return 0;
    std::memcpy(raster.data(), record->bits, static_cast<size_t>(bytes));
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
