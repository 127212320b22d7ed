#include "format_table.h"

namespace imgcodec {

bool RecogniseGif(Input) { return false; }
bool DecodeGif(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
