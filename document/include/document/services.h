// What the module's operations are given instead of reaching for globals: today
// the way to make codec objects, so tests can script a codec.
#pragma once

#include <functional>
#include <memory>

#include "imgcodec/codec_image.h"

namespace imageio3 {

struct Services {
    std::function<std::unique_ptr<CodecImage>()> createCodec;

    static Services Default();
};

}  // namespace imageio3
