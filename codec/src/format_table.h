// The decoders, one entry per format, in the order content recognition tries them.
#pragma once

#include <span>

#include "decoded_image.h"
#include "encoders.h"
#include "imgcodec/codec_image.h"

namespace imgcodec {

struct FormatEntry {
    uint32_t memoryType;           // imgcodec::MemoryType
    const char* extensions[3];     // lower case, used as a hint only
    bool (*recognise)(Input in);   // true when the bytes look like this format
    bool (*decode)(Input in, DecodeWhat what, DecodedImage& out);
    // Null for the formats that are only read.
    bool (*encode)(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
    // The picture reduced as far as it still reaches `atLeast`; null for the
    // formats that always decode at full size.
    bool (*decodeReduced)(Input in, MinimumSize atLeast, DecodedImage& out);
};

std::span<const FormatEntry> Formats();

// Decoders, one file each.
bool RecogniseBmp(Input in);
bool DecodeBmp(Input in, DecodeWhat what, DecodedImage& out);
bool RecogniseGif(Input in);
bool DecodeGif(Input in, DecodeWhat what, DecodedImage& out);
bool RecogniseJpeg(Input in);
bool DecodeJpeg(Input in, DecodeWhat what, DecodedImage& out);
bool DecodeJpegReduced(Input in, MinimumSize atLeast, DecodedImage& out);
bool RecogniseTiff(Input in);
bool DecodeTiff(Input in, DecodeWhat what, DecodedImage& out);
bool RecogniseIco(Input in);
bool DecodeIco(Input in, DecodeWhat what, DecodedImage& out);
bool RecogniseWmf(Input in);
bool DecodeWmf(Input in, DecodeWhat what, DecodedImage& out);

}  // namespace imgcodec
