// Building scripted codec pictures and reading document pixels back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/image_document.h"
#include "imageio3/dib_types.h"
#include "scripted_codec.h"
#include "test_support.h"

namespace codectest {

using Bgr = std::array<uint8_t, 3>;

// Names parameterised cases by their `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

BITMAPINFO Header(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression = BI_RGB);
void SetColours(BITMAPINFO& info, std::initializer_list<Bgr> colours);
void SetMasks(BITMAPINFO& info, uint32_t red, uint32_t green, uint32_t blue);

// DIB rows in memory order, each padded with zeros to `stride`.
std::vector<uint8_t> Rows(size_t stride, std::initializer_list<std::vector<uint8_t>> rows);

// An embedded 24-bit thumbnail for DecodeThumbnail to yield.
void SetThumbnail(testsupport::CodecScript& script, int32_t width, int32_t height);

// The descriptor of the FAIL picture, with pixels or header only.
void ExpectFailPictureSize(const imageio3::ImageDesc& desc, bool withPixels);

// The bytes of pixel (x, y) of a document raster, y = 0 the top row.
std::vector<uint8_t> PixelAt(const imageio3::ImageDesc& desc, int32_t x, int32_t y);

// A document whose codec objects follow `script`, with its messages captured,
// attached to an empty file called `name` in a folder of its own. The document
// is made at the first use of a name, with the services as they are then.
class CodecDocument {
public:
    CodecDocument();
    int32_t Load(const char* name, int32_t keepAlpha = 0, uint32_t thumbnailMode = 0,
                 const imageio3::ImageDesc* fitTarget = nullptr);
    int32_t ReadInfo(const char* name, int32_t depthMode);
    bool Called(const char* member) const;
    // The document the last Load or ReadInfo used.
    imageio3::ImageDocument& document() { return *document_; }
    std::string PathOf(const char* name) const { return (dir_ / name).string(); }

    testsupport::CodecScript script;
    testsupport::MessageCapture messages;
    imageio3::Services services;

private:
    imageio3::ImageDocument& AttachedTo(const char* name);

    testsupport::TempDir dir_;
    std::unique_ptr<imageio3::ImageDocument> document_;
};

}  // namespace codectest
