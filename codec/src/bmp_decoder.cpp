#include "format_table.h"

namespace imgcodec {

bool RecogniseBmp(Input) { return false; }
bool DecodeBmp(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
