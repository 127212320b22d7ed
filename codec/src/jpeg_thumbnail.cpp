// The JPEG thumbnail that a file's EXIF block carries.
#include "exif_segment.h"
#include "format_table.h"
#include "jpeg_extras.h"

namespace imgcodec {

bool DecodeJpegThumbnail(Input in, DecodedImage& out) {
    const auto segment = FindExifSegment(in);
    if (!segment) return false;
    const auto range = FindExifThumbnail(*segment);
    if (!range) return false;
    const Input thumbnail{segment->tiff.data + range->offset, range->length};
    return RecogniseJpeg(thumbnail) && DecodeJpeg(thumbnail, DecodeWhat::Image, out);
}

}  // namespace imgcodec
