#include "format_table.h"

namespace imgcodec {

bool RecogniseWmf(Input) { return false; }
bool DecodeWmf(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
