// What the boxes of a HEIF or AVIF file say about its primary image where
// libheif 1.15 does not tell, read without libheif. Every read stays inside the input.
#pragma once

#include <optional>

#include "decoded_image.h"

namespace imgcodec {

struct PrimaryItemFacts {
    // A rotation or clean aperture is associated before the image extent, so
    // libheif's size of the item is the stored one, not the one it decodes.
    bool transformBeforeExtent = false;
    // Some auxiliary image (alpha or depth) names the primary image as its master.
    bool hasAuxiliary = false;
};

// None when the file has no meta box with a primary item.
std::optional<PrimaryItemFacts> ReadPrimaryItemFacts(Input in);

}  // namespace imgcodec
