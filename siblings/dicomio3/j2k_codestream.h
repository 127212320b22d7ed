// One JPEG 2000 or HTJ2K frame decoded by OpenJPEG: a raw code stream or one
// wrapped in a JP2 file, as some encoders put it in DICOM. OpenJPEG is used here
// and nowhere else; its messages end up in the failure reason, never on a console.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "j2k_geometry.h"

struct opj_image;

namespace dicomio3 {

// One component: width × height samples, top row first.
struct J2kPlane {
    const int32_t* samples;
    uint32_t precision;
    bool isSigned;
};

struct J2kImageDeleter {
    void operator()(opj_image* image) const;
};

class J2kImage {
public:
    // Null, with the reason in `reason`, when the bytes are no code stream
    // OpenJPEG decodes completely, when it does not have `expected`'s geometry
    // (every component full size), when its components differ in precision or
    // sign, or when J2kFrameRefusal refuses it before OpenJPEG sees it.
    static std::unique_ptr<J2kImage> Decode(std::span<const uint8_t> bytes, const J2kGeometry& expected,
                                            std::string& reason);

    J2kPlane plane(uint32_t component) const;

private:
    using Image = std::unique_ptr<opj_image, J2kImageDeleter>;
    explicit J2kImage(Image image) : image_(std::move(image)) {}
    Image image_;
};

}  // namespace dicomio3
