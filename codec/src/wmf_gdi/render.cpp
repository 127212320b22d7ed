// GDI plays the metafile, into a DIB section at the picture's size. A placeable
// metafile is sized from its bounding box and units per inch, which it maps onto
// the page; a plain one from what it draws, as GDI measures it at one logical
// unit per point, placed so that the drawing fills the page.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "dib_output.h"
#include "le_read.h"
#include "platform/metafile_player.h"
#include "wmf_render.h"

namespace imgcodec {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeaderBytes = 22;
constexpr size_t kMetaHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;  // size in 16-bit words, function
constexpr size_t kSizeField = 6;          // in the standard header: the metafile's size in 16-bit words
constexpr uint16_t kEndOfFile = 0x0000;
constexpr uint16_t kSetWindowExt = 0x020C;
// The window of a plain metafile that sets none, in as many units as make the
// viewport's integer extent fine enough.
constexpr int32_t kUnitsWithoutWindow = 1000;

int16_t ReadSigned16(const uint8_t* p) { return static_cast<int16_t>(ReadLe16(p)); }

unsigned Pixels(int32_t units, double unitsPerInch) {
    return static_cast<unsigned>(std::lround(std::abs(units) * kWmfDotsPerInch / unitsPerInch));
}

int32_t Scaled(int32_t value, double scale) { return static_cast<int32_t>(std::lround(value * scale)); }

// The extent of the first window the records set (y before x), made positive; a
// square of kUnitsWithoutWindow when they set none. The decoder has checked that
// every record lies within the metafile.
platform::MetafileRect UnitWindow(std::span<const uint8_t> metafile) {
    for (size_t pos = kMetaHeaderBytes; metafile.size() - pos >= kRecordHeaderBytes;) {
        const uint8_t* record = metafile.data() + pos;
        const uint64_t bytes = 2 * uint64_t{ReadLe32(record)};
        const uint16_t function = ReadLe16(record + 4);
        if (function == kEndOfFile || bytes < kRecordHeaderBytes || bytes > metafile.size() - pos) break;
        if (function == kSetWindowExt && bytes >= kRecordHeaderBytes + 4) {
            const int32_t height = std::abs(ReadSigned16(record + kRecordHeaderBytes));
            const int32_t width = std::abs(ReadSigned16(record + kRecordHeaderBytes + 2));
            if (width && height) return {0, 0, width, height};
            break;
        }
        pos += static_cast<size_t>(bytes);
    }
    return {0, 0, kUnitsWithoutWindow, kUnitsWithoutWindow};
}

class GdiPicture {
public:
    bool Open(Input in) {
        const bool placeable = ReadLe32(in.data) == kPlaceableKey;
        const size_t start = placeable ? kPlaceableHeaderBytes : 0;
        metafile_ = {in.data + start, in.size - start};
        // GDI refuses a metafile whose header claims more than the bytes it is
        // given; the records, checked to their end record, are all there.
        if (2 * uint64_t{ReadLe32(metafile_.data() + kSizeField)} > metafile_.size()) {
            copy_.assign(metafile_.begin(), metafile_.end());
            const auto words = static_cast<uint32_t>(copy_.size() / 2);
            for (int i = 0; i < 4; ++i) copy_[kSizeField + i] = static_cast<uint8_t>(words >> (8 * i));
            metafile_ = copy_;
        }
        return placeable ? OpenPlaceable(in) : OpenPlain();
    }

    // The picture's size, its longer side at most kWmfLongestSide.
    bool Size(unsigned& width, unsigned& height) const {
        if (!width_ || !height_) return false;
        const double scale = std::min(1.0, kWmfLongestSide / std::max(width_, height_));
        width = std::max(1u, static_cast<unsigned>(std::lround(width_ * scale)));
        height = std::max(1u, static_cast<unsigned>(std::lround(height_ * scale)));
        return true;
    }

    bool Play(unsigned width, unsigned height, DecodedImage& out) const {
        platform::MetafileMapping mapping{window_, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)}};
        if (drawn_) {
            const double xScale = static_cast<double>(width) / drawn_->width;
            const double yScale = static_cast<double>(height) / drawn_->height;
            mapping.viewport = {Scaled(-drawn_->left, xScale), Scaled(-drawn_->top, yScale),
                                Scaled(window_.width, xScale), Scaled(window_.height, yScale)};
        }
        return BeginOutput(out, width, height, 24, DecodeWhat::Image) &&
               platform::PlayMetafile(metafile_, mapping, width, height, OutputRow(out, 0), OutputStride(out));
    }

private:
    bool OpenPlaceable(Input in) {
        const int16_t left = ReadSigned16(in.data + 6);
        const int16_t top = ReadSigned16(in.data + 8);
        const int16_t right = ReadSigned16(in.data + 10);
        const int16_t bottom = ReadSigned16(in.data + 12);
        const uint16_t unitsPerInch = ReadLe16(in.data + 14);
        if (!unitsPerInch) return false;
        window_ = {left, top, right - left, bottom - top};
        width_ = Pixels(window_.width, unitsPerInch);
        height_ = Pixels(window_.height, unitsPerInch);
        return true;
    }

    // One logical unit of the metafile's window to one unit of the measure.
    bool OpenPlain() {
        window_ = UnitWindow(metafile_);
        platform::MetafileRect drawn{};
        if (!platform::MeasureMetafile(metafile_, {window_, window_}, drawn)) return false;
        drawn_ = drawn;
        width_ = Pixels(drawn.width, kPointsPerInch);
        height_ = Pixels(drawn.height, kPointsPerInch);
        return true;
    }

    std::span<const uint8_t> metafile_;  // the standard metafile, without a placeable header
    std::vector<uint8_t> copy_;          // the metafile with its size field made true, where it was not
    platform::MetafileRect window_{};
    std::optional<platform::MetafileRect> drawn_;  // in units of the window, for a plain metafile
    unsigned width_ = 0;
    unsigned height_ = 0;
};

}  // namespace

bool RenderMetafile(Input metafile, DecodeWhat what, DecodedImage& out) {
    GdiPicture picture;
    unsigned width = 0;
    unsigned height = 0;
    if (!picture.Open(metafile) || !picture.Size(width, height) ||
        !BeginOutput(out, width, height, 24, DecodeWhat::Header))
        return false;
    return what == DecodeWhat::Header || picture.Play(width, height, out);
}

}  // namespace imgcodec
