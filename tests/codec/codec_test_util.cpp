/*
 * Helpers that pick corpus pictures, build a synthetic DIB and run it through the codec.
 * MakePattern supplies the pixels that the encode helpers pass on, and ClaimingSize patches the
 * size in a finished JPEG without touching its image data.
 */
#include "codec_test_util.h"

#include <algorithm>
#include <cctype>

#include "test_support.h"

namespace codectest {

// Keeps the corpus order and leaves out entries that are themselves references or have none.
std::vector<testsupport::CorpusEntry> ReferencesFor(const std::string& format, const std::vector<std::string>& rules) {
    std::vector<testsupport::CorpusEntry> entries;
    for (auto& entry : testsupport::CorpusEntries(format))
        if (!entry.isReferenceFile() && entry.reference() &&
            std::find(rules.begin(), rules.end(), entry.reference()->compare) != rules.end())
            entries.push_back(std::move(entry));
    return entries;
}

std::string NameOf(const std::filesystem::path& picture) {
    const auto relative = picture.lexically_relative(testsupport::CorpusDir()).string();
    std::string name;
    // Test names allow no punctuation, so "jpeg/a-1.jpg" becomes "jpeg_a_1_jpg". The cast matters
    // because isalnum is undefined for negative char values.
    for (const char c : relative) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

Dib MakePattern(uint32_t width, uint32_t height, int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    Dib dib;
    // Rows are padded to four bytes: width 5 needs 15 bytes and gets 16.
    dib.stride = ((size_t{width} * 3 + 3) / 4) * 4;
    auto& h = dib.info.bmiHeader;
    h.biSize = 40;
    h.biWidth = static_cast<int32_t>(width);
    h.biHeight = static_cast<int32_t>(height);
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = static_cast<uint32_t>(dib.stride * height);
    h.biXPelsPerMeter = xPelsPerMeter;
    h.biYPelsPerMeter = yPelsPerMeter;
    dib.bits.assign(dib.stride * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = dib.Bgr(x, y);
            // The sums wrap at 256, so the pattern repeats in large pictures.
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x * 3 + y * 5);
            p[2] = static_cast<uint8_t>(255 - x - y * 2);
        }
    return dib;
}

std::vector<uint8_t> EncodeJpegInMemory(Dib& dib) {
    auto codec = CreateCodecImage();
    uint8_t* out = nullptr;
    int32_t size = 0;
    if (!codec->EncodeImage(&out, &size, imgcodec::kTypeJpeg, &dib.info, dib.bits.data())) return {};
    // Copied while the codec still exists, so the result does not depend on its lifetime.
    return std::vector<uint8_t>(out, out + size);
}

// Height and width are big-endian after the frame header's length and precision.
std::vector<uint8_t> ClaimingSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    // Starts after the two-byte start marker and stops early enough that the size bytes of a match
    // lie inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2 || jpeg[i + 1] == 0xC9)) {
            // Two marker bytes, two of length and one of precision come first. A height of 640 is
            // stored as 0x02, 0x80.
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    return {};
}

int Encode(CodecImage& codec, const std::filesystem::path& path, Dib& dib) {
    // Passing a path selects the overload that writes a file rather than the one that returns
    // memory.
    return codec.EncodeImage(path.string().c_str(), &dib.info, dib.bits.data());
}

}  // namespace codectest
