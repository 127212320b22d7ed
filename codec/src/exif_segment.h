// Finds the EXIF block of a file and reads the few IFD entries the codec needs
// without a full EXIF parse. Every offset is checked against the input.
#pragma once

#include <cstddef>
#include <optional>

#include "decoded_image.h"
#include "resolution.h"

namespace imgcodec {

struct ExifSegment {
    Input payload;      // "Exif\0\0" and the TIFF structure; empty where the file stores no such header
    Input tiff;         // the TIFF structure
    size_t tiffOffset;  // where `tiff` starts in the file; 0 when unknown
};

// The first APP1 segment holding EXIF, searched up to the first scan.
std::optional<ExifSegment> FindExifSegment(Input jpeg);

// An EXIF block as the other containers store it: the TIFF structure, or
// "Exif\0\0" and then the TIFF structure. `blockOffset` is where it starts in the
// file (0 when unknown). None when no TIFF header starts it.
std::optional<ExifSegment> ExifSegmentOf(Input block, size_t blockOffset);

struct ByteRange {
    size_t offset;  // within ExifSegment::tiff
    size_t length;
};

// The JPEG thumbnail that IFD1 points to (JPEGInterchangeFormat and its length).
std::optional<ByteRange> FindExifThumbnail(const ExifSegment& segment);

struct ExifResolution {
    double x;
    double y;
    ResolutionUnit unit;
};

// IFD0's XResolution and YResolution in ResolutionUnit (inch when absent);
// none when either is missing or the unit is neither inch nor centimetre.
std::optional<ExifResolution> FindExifResolution(const ExifSegment& segment);

}  // namespace imgcodec
