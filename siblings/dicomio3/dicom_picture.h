// The first frame of one DICOM file, parsed and decoded by DCMTK (JPEG 2000 and
// HTJ2K frames by OpenJPEG first), rendered as 24-bit blue-green-red rows, top row
// first, each padded to a multiple of four bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmimgle/dcmimage.h"

namespace dicomio3 {

class DicomPicture {
public:
    // Null when the file cannot be read, has no decodable picture or rows too
    // large for 32 bits. May throw std::bad_alloc.
    static std::unique_ptr<DicomPicture> Open(const char* path);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t pixelDataSize() const;

    // Fills exactly pixelDataSize() bytes; false (rows untouched) when DCMTK cannot render.
    bool Render(uint8_t* rows);

private:
    DicomPicture() = default;
    bool Decode();

    DcmFileFormat file_;
    // Refers to file_'s dataset, so it is declared after it and destroyed first.
    std::unique_ptr<DicomImage> image_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

}  // namespace dicomio3
