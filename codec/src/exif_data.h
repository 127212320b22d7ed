// Ownership of libexif's reference-counted objects.
#pragma once

#include <memory>

#include <libexif/exif-data.h>
#include <libexif/exif-mem.h>

namespace imgcodec {

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifMemRelease {
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};

using ExifDataPtr = std::unique_ptr<ExifData, ExifDataRelease>;
using ExifMemPtr = std::unique_ptr<ExifMem, ExifMemRelease>;

// The ten maker values as this codec writes them in the MakerNote (exif_info.h).
inline constexpr unsigned char kMakerNoteHeader[6] = {'Q', 'U', 'K', 'A', 0, 0};
inline constexpr size_t kMakerValueCount = 10;
inline constexpr size_t kMakerNoteSize = sizeof(kMakerNoteHeader) + 2 * kMakerValueCount;

}  // namespace imgcodec
