// Encapsulated JPEG frames (baseline, extended and lossless), which DCMTK decodes:
// refused before it does when the frame's header contradicts the data set or its
// entropy-coded bytes are too few for the picture it claims, so a few bytes
// claiming a huge picture cost no more than they hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"

namespace dicomio3 {

bool IsJpegTransferSyntax(const OFString& uid);

// Empty when the frame may be handed to the decoder, else why not. A frame whose
// markers cannot be walked to its first scan is left to the decoder to refuse.
std::string JpegFrameRefusal(std::span<const uint8_t> frame, uint16_t columns, uint16_t rows);

// The data set's first frame held against its Rows and Columns, as above.
// May throw std::bad_alloc.
bool CheckFirstJpegFrame(DcmDataset& dataset, std::string& reason);

}  // namespace dicomio3
