// Writes a 24-bit document-layout raster (blue, green, red, top row first) as PNG.
#pragma once

#include "imageio3/imageio3.h"

bool WritePng(const char* path, const imageio3::ImageDesc& raster);
