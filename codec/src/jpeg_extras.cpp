/*
 * Both calls report failure at once and leave their outputs untouched.
 */
#include "jpeg_extras.h"

namespace imgcodec {

bool DecodeJpegThumbnail(Input, DecodedImage&) { return false; }
bool ReadExif(Input, JPGEXIFINFO&) { return false; }

}  // namespace imgcodec
