#include "codec_test_util.h"

#include <cmath>
#include <algorithm>
#include <sstream>

#include "test_support.h"

namespace codectest {

Decoded Collect(CodecImage& codec) {
    Decoded out;
    codec.GetBITMAPINFO(&out.info);
    out.bits.resize(codec.GetImgBitsBufSize());
    if (!out.bits.empty()) codec.GetImgBitsBuffer(out.bits.data());
    if (codec.alphaPlane)
        out.alpha.assign(codec.alphaPlane, codec.alphaPlane + size_t{out.width()} * out.height());
    return out;
}

std::optional<Decoded> DecodeFile(const std::filesystem::path& path) {
    auto codec = CreateCodecImage();
    if (!codec || !codec->DecodeImage(path.c_str())) return std::nullopt;
    return Collect(*codec);
}

std::optional<Decoded> DecodeBytes(const std::vector<uint8_t>& bytes, uint32_t type) {
    auto codec = CreateCodecImage();
    if (!codec || !codec->DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), type)) return std::nullopt;
    return Collect(*codec);
}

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
    for (const char c : relative) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

namespace {

std::string Where(uint32_t x, uint32_t y, int channel, int got, int want) {
    std::ostringstream text;
    text << "pixel (" << x << ", " << y << ") channel " << channel << ": " << got << " against " << want;
    return text.str();
}

// Channel c (0 red, 1 green, 2 blue) of the decoded picture.
int Channel(const Decoded& picture, uint32_t x, uint32_t y, int c) { return picture.Bgr(x, y)[2 - c]; }

std::string WithinTolerance(const Decoded& picture, const testsupport::PngImage& ref, int tolerance) {
    for (uint32_t y = 0; y < picture.height(); ++y)
        for (uint32_t x = 0; x < picture.width(); ++x) {
            const uint8_t* want = ref.Pixel(x, y);
            if (ref.channels == 4 && want[3] != 255) continue;
            for (int c = 0; c < 3; ++c)
                if (std::abs(Channel(picture, x, y, c) - want[c]) > tolerance)
                    return Where(x, y, c, Channel(picture, x, y, c), want[c]);
        }
    return {};
}

std::string BlockMeans(const Decoded& picture, const testsupport::PngImage& ref) {
    for (uint32_t by = 0; by < ref.height; ++by)
        for (uint32_t bx = 0; bx < ref.width; ++bx)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                int count = 0;
                for (uint32_t y = by * 8; y < std::min(picture.height(), by * 8 + 8); ++y)
                    for (uint32_t x = bx * 8; x < std::min(picture.width(), bx * 8 + 8); ++x, ++count)
                        sum += Channel(picture, x, y, c);
                const int mean = static_cast<int>(std::lround(sum / count));
                if (std::abs(mean - ref.Pixel(bx, by)[c]) > 2) return "block " + Where(bx, by, c, mean, ref.Pixel(bx, by)[c]);
            }
    return {};
}

std::string Psnr(const Decoded& picture, const testsupport::PngImage& ref, double minimum) {
    double squares = 0;
    for (uint32_t y = 0; y < picture.height(); ++y)
        for (uint32_t x = 0; x < picture.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = Channel(picture, x, y, c) - ref.Pixel(x, y)[c];
                squares += d * d;
            }
    const double mse = squares / (3.0 * picture.width() * picture.height());
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    return psnr >= minimum ? std::string{} : "PSNR " + std::to_string(psnr) + " dB";
}

}  // namespace

std::string CompareWithReference(const Decoded& picture, const testsupport::PngImage& ref, const std::string& rule) {
    if (rule == "blockmean8") {
        if (ref.width != (picture.width() + 7) / 8 || ref.height != (picture.height() + 7) / 8)
            return "block reference size differs";
        return BlockMeans(picture, ref);
    }
    if (ref.width != picture.width() || ref.height != picture.height()) return "size differs";
    if (rule == "exact") return WithinTolerance(picture, ref, 0);
    if (rule == "jpeg") return WithinTolerance(picture, ref, 2);
    if (rule == "loose") return Psnr(picture, ref, 25);
    return "unknown rule " + rule;
}

int MaxDifference(const Decoded& a, const Decoded& b) {
    int worst = 0;
    for (uint32_t y = 0; y < a.height(); ++y)
        for (uint32_t x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.Bgr(x, y)[c] - b.Bgr(x, y)[c]));
    return worst;
}

Dib MakePattern(uint32_t width, uint32_t height, int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
    Dib dib;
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
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x * 3 + y * 5);
            p[2] = static_cast<uint8_t>(255 - x - y * 2);
        }
    return dib;
}

}  // namespace codectest
