#include "format_table.h"

namespace imgcodec {

bool RecogniseTiff(Input) { return false; }
bool DecodeTiff(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
