#include "format_table.h"

namespace imgcodec {

bool RecogniseJpeg(Input) { return false; }
bool DecodeJpeg(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
