// Whether a JPEG's first scan can hold the picture its frame header claims, so
// that a few bytes claiming a huge picture are refused before anything is
// allocated for it.
#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace imgcodec {

// After jpeg_read_header: false when the bytes after the first scan's header
// are fewer bits than the scan has blocks. A Huffman code is at least one bit,
// and each block of a sequential scan or of a progressive DC scan starts with
// one. Arithmetic coding and progressive AC scans (an end-of-band run covers
// 32767 blocks) can code a block in less than a bit: they are not bounded.
bool FirstScanFits(const jpeg_decompress_struct& info);

}  // namespace imgcodec
