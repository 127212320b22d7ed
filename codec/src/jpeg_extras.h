// JPEG-only services beside the decoder: the EXIF thumbnail and the EXIF record.
#pragma once

#include "decoded_image.h"
#include "imageio3/exif_info.h"

namespace imgcodec {

// Decodes the thumbnail of the file's EXIF block (bounds-checked); false when none.
bool DecodeJpegThumbnail(Input in, DecodedImage& out);
// Fills `info` from the file's EXIF block; false when the file has none.
bool ReadExif(Input in, JPGEXIFINFO& info);

}  // namespace imgcodec
