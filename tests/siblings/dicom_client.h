// The real dicomio3 component as a test drives it: loaded from the build's
// library folder, released at the end of the scope.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/loader.h"
#include "imageio3/imageio3.h"
#include "imageio3/dib_types.h"

namespace testsupport {

class DicomClient {
public:
    DicomClient();
    explicit operator bool() const { return static_cast<bool>(component_); }
    imageio3::ComponentBase* get() const { return component_.get(); }

    bool Open(const std::filesystem::path& path) const;
    // The header GetDicomInfo fills into a zero-filled BITMAPINFO.
    BITMAPINFOHEADER Info() const;
    uint32_t PixelDataSize() const;
    // GetPixelData into a buffer of exactly GetPixelDataSize bytes, prefilled with
    // a non-zero pattern; fails the test when a byte beyond it was touched.
    std::vector<uint8_t> Pixels() const;
    bool Save(const std::string& path, const imageio3::ImageDesc* raster) const;

private:
    imageio3::ComponentRef component_;
};

// A 24-bit picture in the component's row layout, with the header it was reported by.
struct DecodedPicture {
    BITMAPINFOHEADER header{};
    int32_t width = 0;
    int32_t height = 0;
    uint32_t pixelDataSize = 0;
    std::vector<uint8_t> rows;  // ((width * 3 + 3) / 4) * 4 bytes per row, top row first
    size_t rowBytes() const { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }
};

// Opens and decodes with a fresh component, as the host does; nullopt when OpenDicom fails.
std::optional<DecodedPicture> DecodeDicom(const std::filesystem::path& path);

}  // namespace testsupport
