/*
 * Converts DIB pixel rows, plain or run-length coded, into the rows a caller supplies.
 * BeginDibPixels picks BeginRows or BeginRunLength; each captures a RowContext, has Describe write
 * the output header and, if asked, creates a RowProducer. Pixels are converted only when Produce
 * runs, where a row passes through its converter and then, if delivered as 24 bits or stored
 * uncompressed, through RowFinisher. The producers keep views of the input rather than copies, so
 * those bytes must stay valid until Produce has returned.
 */
#include "dib_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "bmp_rle.h"
#include "dib_output.h"
#include "le_read.h"
#include "raster/row_expanders.h"
#include "read_behind.h"

namespace imgcodec {
namespace {

// One colour channel of a bit-field pixel, scaled over the full 0-255 range
// (the largest field value gives 255).
struct ScaledChannel {
    // For the mask 0x07E0, shift is 5 and max is 63. A zero mask leaves max at 0, and the channel
    // then reads as 0.
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined, hence the tests for
    // a zero mask.
    explicit ScaledChannel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m ? m >> shift : 0) {}

    uint8_t operator()(uint32_t pixel) const {
        const uint32_t value = (pixel & mask) >> shift;
        if (max == 255) return static_cast<uint8_t>(value);
        if (max == 0) return 0;
        // Adding max / 2 rounds to nearest: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132. The
        // product is formed in 64 bits because a mask may be wide enough to overflow 32.
        return static_cast<uint8_t>((uint64_t{value} * 255 + max / 2) / max);
    }
};

struct RowContext {
    size_t width;
    size_t pixelBytes;  // bytes holding the pixels of one source row
    ScaledChannel red, green, blue, alpha;
    // Indexed rows delivered as 24 bits: their depth and the colour table.
    int indexBits;
    std::array<RGBQUAD, 256> table;
};

using RowConverter = void (*)(const uint8_t* source, uint8_t* target, uint8_t* alpha, const RowContext& context);

// Copies the pixel bytes alone, so padding at the end of the target row keeps what it held.
void CopyRow(const uint8_t* source, uint8_t* target, uint8_t*, const RowContext& context) {
    std::memcpy(target, source, context.pixelBytes);
}

template <int kBytes>
void MaskedRow(const uint8_t* source, uint8_t* target, uint8_t* alpha, const RowContext& c) {
    for (size_t x = 0; x < c.width; ++x, source += kBytes, target += 3) {
        const uint32_t pixel = kBytes == 2 ? ReadLe16(source) : ReadLe32(source);
        target[0] = c.blue(pixel);
        target[1] = c.green(pixel);
        target[2] = c.red(pixel);
        if (alpha) alpha[x] = c.alpha(pixel);
    }
}

// Colour-table indexes of the context's depth through the table.
void IndexedToBgrRow(const uint8_t* source, uint8_t* target, uint8_t*, const RowContext& c) {
    // Wraps the single row as a picture one row high so that the shared expander can do the work.
    // The palette passed always has 256 entries, so an index of up to 8 bits stays inside it even
    // when the file declared fewer colours.
    imageio3::DibSource row;
    row.rows = source;
    row.bitCount = c.indexBits;
    row.palette = {reinterpret_cast<const uint8_t*>(c.table.data()), sizeof(RGBQUAD), c.table.size()};
    row.topRowFirst = true;
    const auto width = static_cast<int32_t>(c.width);
    imageio3::ExpandRows(row, imageio3::ImageDesc{0, width, 1, static_cast<int32_t>(c.width * 3), 1, 24, target});
}

// The 16-bit layouts the module's row expander converts itself.
constexpr std::array<std::array<uint32_t, 3>, 3> kNative16{{
    {0xF800, 0x07E0, 0x001F},
    {0x7C00, 0x03E0, 0x001F},
    {0x0F00, 0x00F0, 0x000F},
}};

// The alpha mask is not compared, since 16-bit pixels deliver no alpha on either path.
bool IsNative16(const DibMasks& m) {
    const std::array<uint32_t, 3> rgb{m.red, m.green, m.blue};
    return std::find(kNative16.begin(), kNative16.end(), rgb) != kNative16.end();
}

struct RowPlan {
    int outBits;
    RowConverter convert;
};

// Pairs the delivered depth with the converter that produces it; the two must agree, because
// Describe sizes the output rows from outBits. A 4-bit picture gives {4, CopyRow} for Native and
// {24, IndexedToBgrRow} for Bgr24.
RowPlan PlanRows(const DibHeader& header, DibTarget target) {
    switch (header.bitCount) {
        case 16:
            if (target == DibTarget::Native && IsNative16(header.masks)) return {16, CopyRow};
            return {24, MaskedRow<2>};
        case 24:
        case 32:
            return {24, header.bitCount == 24 ? CopyRow : MaskedRow<4>};
        default:
            if (target == DibTarget::Bgr24) return {24, IndexedToBgrRow};
            return {header.bitCount, CopyRow};
    }
}

// What every row goes through once its pixels are in place: white where its own
// alpha is 0, the profile's colours, then the mask, each row's alpha into the
// plane when the caller wants one.
class RowFinisher {
public:
    RowFinisher(DibFinish finish, size_t width) : finish_(std::move(finish)), width_(width) {}

    bool masked() const { return finish_.mask.has_value(); }

    // Own alpha takes precedence: the mask is consulted only when ownAlpha is null. Whitening and
    // the profile step through the row in 24-bit pixels, so it must hold those whenever one of
    // them applies. `maskRow` counts in the mask's stored order, not from the top of the picture.
    void Finish(uint8_t* row, const uint8_t* ownAlpha, size_t maskRow, uint8_t* plane) const {
        if (ownAlpha) {
            for (size_t x = 0; x < width_; ++x)
                if (ownAlpha[x] == 0) std::memset(row + 3 * x, 255, 3);
            if (plane) std::memcpy(plane, ownAlpha, width_);
        }
        // Runs before the mask so that hidden pixels end as exactly 255, 255, 255; white set for
        // the pixels' own alpha above does pass through the profile.
        if (finish_.profile) finish_.profile.Convert(row, row, width_);
        if (!ownAlpha && finish_.mask)
            finish_.mask->ForEachBit(maskRow, width_, [row, plane](int64_t x, unsigned bit) {
                // A set bit gives alpha 0 and a white pixel, a clear bit alpha 255. Without a
                // plane the whitening still happens.
                if (plane) plane[x] = bit ? 0 : 255;
                if (bit) std::memset(row + 3 * x, 255, 3);
            });
    }

private:
    DibFinish finish_;
    size_t width_;
};

// Null when the caller wants no alpha or when no plane was allocated for this picture; Finish then
// skips its plane writes.
uint8_t* PlaneRow(const RowTarget& rows, size_t width, size_t y) {
    return rows.alpha && *rows.alpha ? AlphaRow(rows, width, y) : nullptr;
}

class DibRows final : public RowProducer {
public:
    DibRows(const DibHeader& header, std::span<const uint8_t> pixels, const platform::MappedFile* file, RowPlan plan,
            RowContext context, DibFinish finish)
        : header_(header), pixels_(pixels), file_(file), plan_(plan), context_(context),
          finisher_(std::move(finish), context.width) {}

    bool Produce(const RowTarget& rows) override {
        const size_t width = context_.width;
        const auto height = static_cast<size_t>(header_.height);
        if (rows.height != height) return false;
        // AlphaVaries reads through the pixels ahead of conversion, because whether fully
        // transparent pixels turn white must be known before the first row is finished.
        const bool ownAlpha = header_.bitCount == 32 && header_.masks.alpha != 0 && AlphaVaries();
        if ((ownAlpha || finisher_.masked()) && !AllocateAlpha(rows, width)) return false;
        // This scratch row exists whenever the masks name alpha, even if ownAlpha is false; its
        // values are then computed but not used.
        std::vector<uint8_t> alpha(header_.bitCount == 32 && header_.masks.alpha != 0 ? width : 0);
        const size_t sourceStride = static_cast<size_t>(DibStride(header_.width, header_.bitCount));
        ReadBehind behind(file_);
        for (size_t row = 0; row < height; ++row) {
            // Source rows are read in stored order and only the target row is flipped: in a
            // bottom-up picture of height 4, stored row 0 becomes y = 3.
            const size_t y = header_.topDown ? row : height - 1 - row;
            uint8_t* target = rows.Row(y);
            const uint8_t* source = pixels_.data() + row * sourceStride;
            plan_.convert(source, target, alpha.empty() ? nullptr : alpha.data(), context_);
            // The mask is indexed by `row` rather than `y`, as its rows are stored in the same
            // order as the colour rows.
            finisher_.Finish(target, ownAlpha ? alpha.data() : nullptr, row, PlaneRow(rows, width, y));
            // Passes the start of the row just converted, so the position reported never runs
            // ahead of the reading.
            behind.Past(source);
        }
        return true;
    }

private:
    // Writers that fill the fourth byte with zero mean no alpha at all; an
    // opaque picture needs none either.
    bool AlphaVaries() const {
        const size_t sourceStride = static_cast<size_t>(DibStride(header_.width, 32));
        // `seen` records a value other than 0, `clear` a value other than 255. One pixel of alpha
        // 128 sets both and ends the scan, as does a mix of 0 and 255; all 0 or all 255 sets only
        // one, and the result is false after a full scan.
        bool seen = false;
        bool clear = false;
        ReadBehind behind(file_);
        for (size_t row = 0; row < static_cast<size_t>(header_.height); ++row) {
            const uint8_t* pixel = pixels_.data() + row * sourceStride;
            behind.Past(pixel);
            for (size_t x = 0; x < context_.width; ++x, pixel += 4) {
                const uint8_t a = context_.alpha(ReadLe32(pixel));
                seen = seen || a != 0;
                clear = clear || a != 255;
                if (seen && clear) return true;
            }
        }
        return false;
    }

    DibHeader header_;
    std::span<const uint8_t> pixels_;
    const platform::MappedFile* file_;
    RowPlan plan_;
    RowContext context_;
    RowFinisher finisher_;
};

class RunLengthRows final : public RowProducer {
public:
    RunLengthRows(const DibHeader& header, std::span<const uint8_t> stream, RowContext context, DibFinish finish)
        : header_(header), stream_(stream), context_(context), bgr_(finish.target == DibTarget::Bgr24),
          finisher_(std::move(finish), context.width) {}

    bool Produce(const RowTarget& rows) override {
        const size_t width = context_.width;
        if (rows.height != static_cast<size_t>(header_.height)) return false;
        if (finisher_.masked() && !AllocateAlpha(rows, width)) return false;
        // ExpandRle hands over one byte per pixel for both codings, so 4-bit streams also end up
        // as 8-bit indexes. This is why the context is built with an index depth of 8.
        ExpandRle(stream_, header_.coding == DibCoding::Rle8 ? 8 : 4, header_.width, header_.height,
                  [&](size_t y, const uint8_t* indexes) {
                      uint8_t* target = rows.Row(y);
                      // Native rows stay indexes, with their colours in the output header's table;
                      // the finisher expects 24-bit pixels and is not run.
                      if (!bgr_) {
                          std::memcpy(target, indexes, width);
                          return;
                      }
                      IndexedToBgrRow(indexes, target, nullptr, context_);
                      // Mask rows run as the stream's rows do, bottom row first.
                      finisher_.Finish(target, nullptr, rows.height - 1 - y, PlaneRow(rows, width, y));
                  });
        return true;
    }

private:
    DibHeader header_;
    std::span<const uint8_t> stream_;
    RowContext context_;
    // Must stay declared before finisher_: members are initialised in declaration order, and
    // finisher_ moves from the `finish` whose target is read here.
    bool bgr_;
    RowFinisher finisher_;
};

// `indexBits` is separate from header.bitCount because run-length rows reach the converter as
// 8-bit indexes whatever the stream's depth. The colour table is copied, so the context stays
// usable after Describe has cleared the one in `info`.
RowContext ContextOf(const DibHeader& header, const BITMAPINFO& info, int indexBits) {
    RowContext context{static_cast<size_t>(header.width),
                       static_cast<size_t>(imageio3::RowPixelBytes(header.width, header.bitCount)),
                       ScaledChannel(header.masks.red),
                       ScaledChannel(header.masks.green),
                       ScaledChannel(header.masks.blue),
                       ScaledChannel(header.masks.alpha),
                       indexBits,
                       {}};
    std::copy(std::begin(info.bmiColors), std::end(info.bmiColors), context.table.begin());
    return context;
}

// The header of the delivered rows; 24-bit rows made from indexes keep no table.
bool Describe(const DibHeader& header, int outBits, DecodedImage& out) {
    // Clearing comes before SetBitFields16, which stores its masks in the first three of these
    // entries.
    if (outBits > 8) std::fill(std::begin(out.info.bmiColors), std::end(out.info.bmiColors), RGBQUAD{});
    if (!BeginOutput(out, header.width, header.height, outBits, DecodeWhat::Header)) return false;
    // BeginOutput rewrites the whole header, so the masks and the resolution have to be set after
    // it.
    if (outBits == 16) SetBitFields16(out.info, header.masks.red, header.masks.green, header.masks.blue);
    out.info.bmiHeader.biXPelsPerMeter = header.xPelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = header.yPelsPerMeter;
    return true;
}

bool BeginRows(const DibHeader& header, std::span<const uint8_t> pixels, const platform::MappedFile* file,
               DibFinish finish, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    const uint64_t sourceStride = static_cast<uint64_t>(DibStride(header.width, header.bitCount));
    const uint64_t pixelBytes = static_cast<uint64_t>(imageio3::RowPixelBytes(header.width, header.bitCount));
    const uint64_t height = static_cast<uint64_t>(header.height);
    // The last row may lack its padding: at 24 bits, width 3 and height 2, the stride is 12 and
    // the pixels take 9 bytes, so 12 + 9 = 21 bytes are enough. The size check comes first, so the
    // sum is formed only for dimensions it accepts.
    if (CheckedDibSize(header.width, header.height, header.bitCount) == 0 ||
        (height - 1) * sourceStride + pixelBytes > pixels.size())
        return false;
    const RowPlan plan = PlanRows(header, finish.target);
    // Has to precede Describe, which erases the colour table in out.info when the output is deeper
    // than 8 bits.
    const RowContext context = ContextOf(header, out.info, header.bitCount);
    if (!Describe(header, plan.outBits, out)) return false;
    if (rows) *rows = std::make_unique<DibRows>(header, pixels, file, plan, context, std::move(finish));
    return true;
}

bool BeginRunLength(const DibHeader& header, std::span<const uint8_t> stream, DibFinish finish, DecodedImage& out,
                    std::unique_ptr<RowProducer>* rows) {
    // The dimensions do not determine a run-length stream's size, so no length is checked here;
    // ExpandRle receives the span with its bound.
    const RowContext context = ContextOf(header, out.info, 8);
    if (!Describe(header, finish.target == DibTarget::Bgr24 ? 24 : 8, out)) return false;
    if (rows) *rows = std::make_unique<RunLengthRows>(header, stream, context, std::move(finish));
    return true;
}

}  // namespace

bool BeginDibPixels(const DibHeader& header, std::span<const uint8_t> pixels, const platform::MappedFile* file,
                    DibFinish finish, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    const bool runLength = header.coding == DibCoding::Rle8 || header.coding == DibCoding::Rle4;
    return runLength ? BeginRunLength(header, pixels, std::move(finish), out, rows)
                     : BeginRows(header, pixels, file, std::move(finish), out, rows);
}

}  // namespace imgcodec
