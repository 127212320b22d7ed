// Embedded ICC profiles: decoded samples in the profile's colours become sRGB,
// the colours of every raster the codec hands out. The only unit that talks to
// LittleCMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "decoded_image.h"

namespace imgcodec {

// The samples a decoder hands over, and the profile colour space they need.
enum class IccSource {
    Grey,          // blue, green, red bytes, all three the grey level
    Rgb,           // blue, green, red bytes
    Cmyk,          // cyan, magenta, yellow, black bytes, 255 full ink
    CmykInverted,  // the same with every byte inverted, as Adobe's writers store them
    Cmyk16,        // cyan, magenta, yellow, black 16-bit words in the machine's order, 65535 full ink
};

class IccTransform {
public:
    IccTransform() = default;  // empty
    // Empty when the profile does not parse, is cut short of the size it
    // states, does not describe the source's colours, or maps them to sRGB
    // unchanged (within one level).
    IccTransform(std::span<const uint8_t> profile, IccSource source);
    explicit operator bool() const { return transform_ != nullptr; }
    // Whether the profile is whole, parses and describes the source's colours:
    // what a transform needs short of LittleCMS building it, which is costly.
    static bool Suits(std::span<const uint8_t> profile, IccSource source);

    // Writes `pixels` pixels of the source's samples as blue, green, red bytes.
    // `from` and `to` may be the same for the three-byte sources.
    void Convert(const void* from, uint8_t* to, size_t pixels) const;
    // Converts a decoded picture's 24-bit rows in place, for a three-byte
    // source; other depths and an empty transform leave it as it is.
    void ConvertRows(DecodedImage& out) const;

private:
    struct Release {
        void operator()(void* transform) const;
    };
    std::unique_ptr<void, Release> transform_;
    bool threeByte_ = false;
};

}  // namespace imgcodec
