/*
 * Builds the bitmap headers, DIB rows and thumbnails that a scripted codec hands out, and drives a
 * document that loads through that codec. A test fills the script first and then calls Load or
 * ReadInfo, which attach a document at the first use of a name and pass the request on. PixelAt
 * then reads the resulting raster.
 */
#include "codec_fixture.h"

#include <algorithm>
#include <cstring>

#include "raster/image_desc.h"
#include "expect_desc.h"

namespace codectest {

BITMAPINFO Header(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biCompression = compression;
    return info;
}

void SetColours(BITMAPINFO& info, std::initializer_list<Bgr> colours) {
    size_t i = 0;
    for (const Bgr& c : colours) info.bmiColors[i++] = RGBQUAD{c[0], c[1], c[2], 0};
    info.bmiHeader.biClrUsed = static_cast<uint32_t>(colours.size());
}

void SetMasks(BITMAPINFO& info, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t masks[3] = {red, green, blue};
    // The masks take the place of the colour table, which is where a BI_BITFIELDS header keeps
    // them.
    std::memcpy(info.bmiColors, masks, sizeof masks);
}

std::vector<uint8_t> Rows(size_t stride, std::initializer_list<std::vector<uint8_t>> rows) {
    std::vector<uint8_t> bytes;
    for (const auto& row : rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        // Each row ends exactly stride bytes after it began: 5 bytes at stride 8 gain 3 zeros.
        bytes.resize(bytes.size() + stride - row.size());
    }
    return bytes;
}

void SetThumbnail(testsupport::CodecScript& script, int32_t width, int32_t height) {
    script.hasThumbnail = true;
    script.thumbnailInfo = Header(width, height, 24);
    script.thumbnailRows.assign(static_cast<size_t>(imageio3::DibStride(width, 24) * height), 9);
}

void ExpectFailPictureSize(const imageio3::ImageDesc& desc, bool withPixels) {
    testsupport::ExpectDescriptor24(desc, 165, 110, 496);
    EXPECT_EQ(desc.bits != nullptr, withPixels);
}

std::vector<uint8_t> PixelAt(const imageio3::ImageDesc& desc, int32_t x, int32_t y) {
    // Depths below 8 bits round up to a whole byte, (1 + 7) / 8 = 1, because document rasters hold
    // such indexes one per byte.
    const int32_t bytes = (desc.bitsPerPixel + 7) / 8;
    const uint8_t* pixel = desc.bits + int64_t{y} * desc.stride + int64_t{x} * bytes;
    return {pixel, pixel + bytes};
}

// The script is declared before the services and the document, so it outlives a codec object the
// document still holds.
CodecDocument::CodecDocument() : services(testsupport::ScriptedServices(script)) {}

imageio3::ImageDocument& CodecDocument::AttachedTo(const char* name) {
    const std::string path = PathOf(name);
    // A repeated name keeps the document, so a load can use the codec object of the header read
    // before it.
    if (document_ && document_->path() == path) return *document_;
    testsupport::WriteFile(path, {});
    document_ = std::make_unique<imageio3::ImageDocument>(services);
    EXPECT_EQ(document_->Attach(path.c_str()), 1) << path;
    return *document_;
}

int32_t CodecDocument::Load(const char* name, int32_t keepAlpha, uint32_t thumbnailMode,
                            const imageio3::ImageDesc* fitTarget) {
    return AttachedTo(name).Load(imageio3::LoadOptions{keepAlpha, thumbnailMode, fitTarget});
}

int32_t CodecDocument::ReadInfo(const char* name, int32_t depthMode) {
    return AttachedTo(name).ReadInfo(depthMode, 0);
}

bool CodecDocument::Called(const char* member) const {
    // Entries logged with an argument, such as SetAlphaPlaneWanted:0, match only when the argument
    // is given too.
    return std::find(script.calls.begin(), script.calls.end(), member) != script.calls.end();
}

}  // namespace codectest
