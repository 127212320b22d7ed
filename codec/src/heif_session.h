// Ownership of libheif's objects, and the primary image of a HEIF or AVIF file.
#pragma once

#include <libheif/heif.h>

#include <memory>

#include "decoded_image.h"

namespace imgcodec {

struct HeifContextRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifOptionsRelease {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

using HeifContextPtr = std::unique_ptr<heif_context, HeifContextRelease>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleRelease>;
using HeifImagePtr = std::unique_ptr<heif_image, HeifImageRelease>;
using HeifOptionsPtr = std::unique_ptr<heif_decoding_options, HeifOptionsRelease>;

// 4 x 23170 x 23170 bytes fit an int32, so the even-stride raster of such a square does.
inline constexpr int kLargestSquareSide = 23170;

// A file read by libheif without a copy: `in` must outlive the session.
class HeifFile {
public:
    explicit HeifFile(Input in);
    explicit operator bool() const { return primary_ != nullptr; }
    heif_image_handle* primary() const { return primary_.get(); }

private:
    HeifContextPtr context_;
    HeifHandlePtr primary_;
};

}  // namespace imgcodec
