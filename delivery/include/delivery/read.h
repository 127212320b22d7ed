// Layer: delivery, above document: Read and RelayFile, handing a loaded document
// to the host's raster or to relay3. May use every layer below it.
#pragma once

#include <cstdint>

#include "document/image_document.h"
#include "imageio3/imageio3.h"
#include "protocol/loader.h"

namespace imageio3 {

// What a delivery needs of the component: the open document (null when none),
// the resampler it keeps across deliveries and where an error code goes.
struct ReadContext {
    ImageDocument* document;
    ComponentRef& resampler;
    int32_t& errorCode;
};

// Delivers the current document to the host's raster in one of six modes.
int32_t Read(ReadContext context, const ReadRequest* request, int32_t mode, ImageDesc* raster, void* auxiliary);

}  // namespace imageio3
