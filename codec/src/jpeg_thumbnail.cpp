// The JPEG thumbnail that an EXIF block carries.
#include "exif_record.h"
#include "format_table.h"
#include "jpeg_extras.h"

namespace imgcodec {

// The thumbnail is decoded in place, as a view into the segment's TIFF bytes, so those must stay
// readable throughout the call. Bytes that are not a JPEG fail before any decode starts.
bool DecodeExifThumbnail(const ExifSegment& segment, DecodedImage& out) {
    const auto range = FindExifThumbnail(segment);
    if (!range) return false;
    const Input thumbnail{segment.tiff.data + range->offset, range->length};
    return RecogniseJpeg(thumbnail) && DecodeJpeg(thumbnail, DecodeWhat::Image, out);
}

bool DecodeJpegThumbnail(Input in, DecodedImage& out) {
    const auto segment = FindExifSegment(in);
    return segment && DecodeExifThumbnail(*segment, out);
}

}  // namespace imgcodec
