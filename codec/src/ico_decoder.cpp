#include "format_table.h"

namespace imgcodec {

bool RecogniseIco(Input) { return false; }
bool DecodeIco(Input, DecodeWhat, DecodedImage&) { return false; }

}  // namespace imgcodec
