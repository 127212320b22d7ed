// What the sibling-backed loaders share: the path copy a sibling receives, and
// the checks and copies that move a sibling's answer into the document.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/sibling_slots.h"
#include "document/image_document.h"
#include "imageio3/imageio3.h"

namespace imageio3 {

// The writable copy of a path handed to a sibling, in a 260-byte buffer. Empty
// paths and paths longer than 259 characters are refused rather than cut short:
// a cut path names another file.
class SiblingPath {
public:
    explicit SiblingPath(const char* path);
    explicit operator bool() const { return fits_; }
    char* get() { return text_.data(); }

private:
    static bool Fits(const char* path);

    std::array<char, siblings::kMaxSiblingPath + 1> text_{};
    bool fits_ = false;
};

// Header-only description of a size a sibling reported, a side of 0 included; 0
// with the document unchanged for a negative size or one too large for a raster.
int32_t DescribeReportedSize(ImageDocument& document, int32_t width, int32_t height);

// Takes over a record a sibling owns: its layout and, with pixels, stride x height
// bytes into a new document raster; without pixels, or when that is 0 bytes (a
// side of 0), the document keeps no raster. 0 with the document unchanged for a
// record whose layout cannot be trusted, and 0 when the raster cannot be had.
int32_t TakeOverRecord(ImageDocument& document, const ImageDesc* record, int32_t withPixels);

}  // namespace imageio3
