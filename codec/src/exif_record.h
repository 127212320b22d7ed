// The EXIF record and the EXIF thumbnail of an EXIF block, whichever container holds it.
#pragma once

#include <optional>

#include "decoded_image.h"
#include "exif_segment.h"
#include "imageio3/exif_info.h"

namespace imgcodec {

// Fills `info` from the block; false when nothing in it can be read.
bool ReadExifRecord(const ExifSegment& segment, JPGEXIFINFO& info);
// Decodes the JPEG thumbnail that IFD1 points to; false when there is none.
bool DecodeExifThumbnail(const ExifSegment& segment, DecodedImage& out);

// The same for a container whose EXIF block `Find` locates.
using ExifFinder = std::optional<ExifSegment> (*)(Input in);

template <ExifFinder Find>
bool ReadExifOf(Input in, JPGEXIFINFO& info) {
    const auto segment = Find(in);
    return segment && ReadExifRecord(*segment, info);
}

template <ExifFinder Find>
bool DecodeExifThumbnailOf(Input in, DecodedImage& out) {
    const auto segment = Find(in);
    return segment && DecodeExifThumbnail(*segment, out);
}

}  // namespace imgcodec
