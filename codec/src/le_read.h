// The raster's little-endian reads, under the codec's names.
#pragma once

#include "raster/le_read.h"

namespace imgcodec {

using imageio3::ReadLe16;
using imageio3::ReadLe32;
using imageio3::ReadLe32Signed;

}  // namespace imgcodec
