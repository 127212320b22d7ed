// JPEG 2000 and HTJ2K pixel data, which DCMTK does not decode itself: the first
// frame is decoded here and put back as native pixel data that the data set's own
// description reads, so DCMTK renders and windows it like any other picture.
#pragma once

#include <string>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"

namespace dicomio3 {

bool IsJ2kTransferSyntax(const OFString& uid);

// Replaces the encapsulated pixel data by the first frame, decoded, and adjusts
// the description to native pixel data of one frame. False, with the reason,
// when the frame does not decode or its samples are not what the data set
// describes. May throw std::bad_alloc.
bool DecodeFirstJ2kFrame(DcmDataset& dataset, std::string& reason);

}  // namespace dicomio3
