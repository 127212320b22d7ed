#include "bmp_rle.h"

#include <algorithm>
#include <vector>

namespace imgcodec {
namespace {

constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

// The row being painted; the rows below it are handed over, the stream never
// comes back to them.
class RleCanvas {
public:
    RleCanvas(int bits, int64_t width, int64_t height, const RleRowSink& sink)
        : bits_(bits), width_(width), height_(height), sink_(sink), row_(static_cast<size_t>(width)) {}

    bool Inside() const { return y_ < height_; }
    void NextLine() { Move(-x_, 1); }
    void Move(int64_t dx, int64_t dy) {
        x_ += dx;
        for (; dy > 0 && y_ < height_; --dy) HandOver();
    }
    // Hands over the rows the stream did not reach.
    void Finish() {
        while (y_ < height_) HandOver();
    }

    // The i-th pixel packed in `byte`: the byte itself, or its high then low nibble.
    uint8_t Index(uint8_t byte, int i) const {
        if (bits_ == 8) return byte;
        return (i & 1) ? byte & 0x0F : byte >> 4;
    }

    void Put(uint8_t index) {
        if (x_ < width_) row_[static_cast<size_t>(x_)] = index;
        ++x_;
    }

    int bits() const { return bits_; }

private:
    void HandOver() {
        sink_(static_cast<size_t>(height_ - 1 - y_), row_.data());
        std::fill(row_.begin(), row_.end(), uint8_t{0});
        ++y_;
    }

    int bits_;
    int64_t width_, height_;
    const RleRowSink& sink_;
    std::vector<uint8_t> row_;
    int64_t x_ = 0, y_ = 0;  // y counts from the bottom row
};

// An absolute run of `count` pixels; its bytes are padded to a 16-bit boundary.
size_t PutAbsolute(std::span<const uint8_t> stream, size_t pos, int count, RleCanvas& canvas) {
    const size_t bytes = canvas.bits() == 8 ? static_cast<size_t>(count) : (static_cast<size_t>(count) + 1) / 2;
    const size_t present = std::min(bytes, stream.size() - pos);
    for (int i = 0; i < count; ++i) {
        const size_t at = canvas.bits() == 8 ? static_cast<size_t>(i) : static_cast<size_t>(i) / 2;
        if (at >= present) return stream.size();
        canvas.Put(canvas.Index(stream[pos + at], i));
    }
    return pos + ((bytes + 1) & ~size_t{1});
}

void Expand(std::span<const uint8_t> stream, RleCanvas& canvas) {
    size_t pos = 0;
    while (pos + 2 <= stream.size() && canvas.Inside()) {
        const uint8_t count = stream[pos];
        const uint8_t value = stream[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) canvas.Put(canvas.Index(value, i));
        } else if (value == kEndOfLine) {
            canvas.NextLine();
        } else if (value == kEndOfBitmap) {
            return;
        } else if (value == kDelta) {
            if (pos + 2 > stream.size()) return;
            canvas.Move(stream[pos], stream[pos + 1]);
            pos += 2;
        } else {
            pos = PutAbsolute(stream, pos, value, canvas);
        }
    }
}

}  // namespace

void ExpandRle(std::span<const uint8_t> stream, int bitsPerPixel, int64_t width, int64_t height, const RleRowSink& sink) {
    RleCanvas canvas(bitsPerPixel, width, height, sink);
    Expand(stream, canvas);
    canvas.Finish();
}

}  // namespace imgcodec
