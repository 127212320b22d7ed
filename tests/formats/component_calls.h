// Open and Read of an ImageIO component as a host calls them.
#pragma once

#include <filesystem>
#include <vector>

#include "component/image_io.h"

namespace formatstest {

// The header Open reports; width 0 when Open fails.
inline imageio3::ImageDesc OpenHeader(imageio3::ImageIO& io, const std::filesystem::path& path, uint8_t depthMode) {
    imageio3::OpenRequest request{};
    request.size = sizeof request;
    request.depthMode = depthMode;
    imageio3::ImageDesc header{};
    if (!io.Open(path.string().c_str(), &request, 1, &header)) return {};
    return header;
}

inline int32_t Read(imageio3::ImageIO& io, uint8_t deliveryMode, uint8_t exifMode, imageio3::ImageDesc* raster,
                    void* auxiliary) {
    imageio3::ReadRequest request{};
    request.size = sizeof request;
    request.deliveryMode = deliveryMode;
    request.exifMode = exifMode;
    return imageio3::CallSlot<imageio3::ReadFn>(&io, imageio3::kSlotRead, &request, int32_t{1}, raster, auxiliary,
                                                int32_t{0});
}

}  // namespace formatstest
