// libpng reports errors by longjmp: the setjmp frames below hold no object with a
// destructor, and the library's error and warning output is silenced.
#include "png_decoder.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "dib_output.h"
#include "format_table.h"
#include "icc_colour.h"

namespace imgcodec {
namespace {

// Owns libpng's two structures, so each early return of a decode frees them. Either may still be
// null when the destructor runs, if its creation failed. The session is also libpng's read
// pointer, so it must not move while reading.
struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Input in;
    size_t position = 0;

    explicit PngSession(Input input) : in(input) {}
    ~PngSession() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngSession(const PngSession&) = delete;
    PngSession& operator=(const PngSession&) = delete;
};

void ReadFromMemory(png_structp png, png_bytep target, size_t length) {
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    // position never passes in.size, so the subtraction cannot wrap, as position + length could.
    // With 100 bytes and position 90, a request for 20 exceeds the 10 left and png_error jumps out
    // before the copy.
    if (length > session->in.size - session->position) png_error(png, "truncated");
    std::memcpy(target, session->in.data + session->position, length);
    session->position += length;
}

// Lands in the setjmp armed last, and that frame must still be running. This is why ReadHeader,
// ReadImage and ReadRow each arm their own before they read.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// How the stored samples become DIB rows.
enum class Layout {
    Indexed,  // the stored 1-8 bit indices (grey levels index a grey ramp)
    Bgr,      // 3 bytes a pixel, straight into the rows
    Bgra,     // 4 bytes a pixel, split into the rows and the alpha plane
};

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    Layout layout = Layout::Bgr;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    IccTransform profile;  // the iCCP profile's way to sRGB, empty without a usable one
};

// A profile's colours are converted in 24-bit rows, so a profiled picture is not indexed.
Layout LayoutOf(const PngSession& s, int colourType, int bitDepth, PngDepth depth, bool profiled) {
    // Transparency is tested first: a palette picture with a tRNS chunk becomes Bgra even when its
    // own depth was asked for. Without one, a 4-bit palette picture stays Indexed, while 16-bit
    // grey has too many levels for a colour table and becomes Bgr.
    const bool transparent = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.png, s.info, PNG_INFO_tRNS);
    if (transparent) return Layout::Bgra;
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE || colourType == PNG_COLOR_TYPE_GRAY;
    return depth == PngDepth::Own && indexed && bitDepth <= 8 && !profiled ? Layout::Indexed : Layout::Bgr;
}

// Built and released between libpng calls, so no longjmp crosses it.
IccTransform ProfileTransform(const PngSession& s) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (!png_get_iCCP(s.png, s.info, &name, &compression, &profile, &size) || !profile) return {};
    // Palette pictures carry the colour bit in their type, so they count as RGB here.
    const bool grey = (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_COLOR) == 0;
    return {{profile, size}, grey ? IccSource::Grey : IccSource::Rgb};
}

// Reads the header and sets libpng's transformations for the layout.
bool ReadHeader(PngSession& s, PngDepth depth, PngHeader& h) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, ReadFromMemory);
    png_read_info(s.png, s.info);
    h.width = png_get_image_width(s.png, s.info);
    h.height = png_get_image_height(s.png, s.info);
    h.bitDepth = png_get_bit_depth(s.png, s.info);
    h.colourType = png_get_color_type(s.png, s.info);
    h.interlaced = png_get_interlace_type(s.png, s.info) != PNG_INTERLACE_NONE;
    // Must come before LayoutOf, which needs to know whether the profile is usable.
    h.profile = ProfileTransform(s);
    h.layout = LayoutOf(s, h.colourType, h.bitDepth, depth, static_cast<bool>(h.profile));
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Without a density in metres both fields stay 0. The limit keeps the casts from turning
    // negative.
    if (png_get_pHYs(s.png, s.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x <= INT32_MAX &&
        y <= INT32_MAX) {
        h.xPelsPerMeter = static_cast<int32_t>(x);
        h.yPelsPerMeter = static_cast<int32_t>(y);
    }
    png_set_interlace_handling(s.png);
    if (h.layout != Layout::Indexed) {
        // In turn: palette, low-bit grey and tRNS become full 8-bit channels, 16-bit samples drop
        // to 8, grey is spread over three channels, and red and blue swap into DIB order. All of
        // it must be set before png_read_update_info, which fixes the row size checked below.
        png_set_expand(s.png);
        png_set_scale_16(s.png);
        png_set_gray_to_rgb(s.png);
        png_set_bgr(s.png);
    }
    png_read_update_info(s.png, s.info);
    const size_t pixelBytes = h.layout == Layout::Bgra ? 4 : 3;
    // For a width of 10, a 4-bit Indexed row takes (40 + 7) / 8 = 5 bytes, Bgr 30 and Bgra 40. A
    // libpng row of another size is refused, since the reads below write whole rows into buffers
    // laid out for these sizes.
    const size_t expected = h.layout == Layout::Indexed ? (size_t{h.width} * static_cast<size_t>(h.bitDepth) + 7) / 8
                                                        : size_t{h.width} * pixelBytes;
    return png_get_rowbytes(s.png, s.info) == expected;
}

void FillColourTable(PngSession& s, const PngHeader& h, BITMAPINFO& info) {
    if (h.colourType == PNG_COLOR_TYPE_GRAY) {
        const int levels = 1 << h.bitDepth;
        for (int i = 0; i < levels; ++i) {
            // Spreads the levels evenly from black to white: at 2 bits the indices 0 to 3 give 0,
            // 85, 170 and 255.
            const auto level = static_cast<uint8_t>(i * 255 / (levels - 1));
            info.bmiColors[i] = RGBQUAD{level, level, level, 0};
        }
        return;
    }
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(s.png, s.info, &palette, &count) || !palette) return;
    for (int i = 0; i < count && i < 256; ++i)
        info.bmiColors[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
}

// The row pointers belong to the caller, so a longjmp back into this frame skips no vector's
// destructor.
bool ReadImage(PngSession& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

bool ReadRowsInto(PngSession& s, const PngHeader& h, DecodedImage& out) {
    std::vector<png_bytep> rows(h.height);
    // libpng writes straight into the output rows, which suits Indexed and Bgr because their
    // samples already have the DIB's form. png_read_image runs all interlace passes itself.
    for (size_t y = 0; y < h.height; ++y) rows[y] = OutputRow(out, y);
    return ReadImage(s, rows.data());
}

bool ReadRow(PngSession& s, png_bytep row) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_row(s.png, row, nullptr);
    return true;
}

// An interlaced picture's passes fill the whole picture at once; any other
// picture goes through one row of scratch.
bool ReadRowsWithAlpha(PngSession& s, const PngHeader& h, DecodedImage& out) {
    if (!AllocateAlpha(out)) return false;
    const size_t rowBytes = size_t{h.width} * 4;
    // At 1000 x 800 this is 4,000 bytes for a plain picture and 3,200,000 for an interlaced one,
    // whose later passes still add pixels to earlier rows.
    PixelBuffer bgra = PixelBuffer::Allocate(rowBytes * (h.interlaced ? h.height : 1));
    if (!bgra) return false;
    if (h.interlaced) {
        std::vector<png_bytep> rows(h.height);
        for (size_t y = 0; y < h.height; ++y) rows[y] = bgra.data() + y * rowBytes;
        if (!ReadImage(s, rows.data())) return false;
    }
    // Interlaced rows are complete by now and only need splitting; otherwise each turn overwrites
    // the one scratch row. The alpha plane has exactly width bytes a row, without padding.
    for (size_t y = 0; y < h.height; ++y) {
        uint8_t* row = bgra.data() + (h.interlaced ? y * rowBytes : 0);
        if (!h.interlaced && !ReadRow(s, row)) return false;
        SplitBgraRow(row, h.width, OutputRow(out, y), out.alpha.data() + y * h.width);
    }
    // Comes after the loop, once every alpha value has been written.
    SettleAlpha(out);
    return true;
}

}  // namespace

bool DecodePngStream(Input in, DecodeWhat what, PngDepth depth, DecodedImage& out) {
    if (!RecognisePng(in)) return false;
    PngSession session(in);
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!session.png) return false;
    session.info = png_create_info_struct(session.png);
    PngHeader h;
    if (!session.info || !ReadHeader(session, depth, h)) return false;
    // Bgra also gives 24 bits, since its alpha goes to a separate plane.
    const int bitCount = h.layout == Layout::Indexed ? h.bitDepth : 24;
    if (!BeginOutput(out, h.width, h.height, bitCount, what)) return false;
    out.info.bmiHeader.biXPelsPerMeter = h.xPelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = h.yPelsPerMeter;
    if (h.layout == Layout::Indexed) FillColourTable(session, h, out.info);
    // Resolution and colour table are already set, so a header decode reports the same ones as a
    // full decode.
    if (what == DecodeWhat::Header) return true;
    if (!(h.layout == Layout::Bgra ? ReadRowsWithAlpha(session, h, out) : ReadRowsInto(session, h, out))) return false;
    // A usable profile rules out Indexed, so the rows converted here are 24-bit BGR.
    h.profile.ConvertRows(out);
    return true;
}

// The size test comes first because the comparison reads 8 bytes.
bool RecognisePng(Input in) { return in.data && in.size >= 8 && png_sig_cmp(in.data, 0, 8) == 0; }

bool DecodePng(Input in, DecodeWhat what, DecodedImage& out) {
    return DecodePngStream(in, what, PngDepth::Own, out);
}

bool BeginPngStream(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    if (!rows) return DecodePngStream(in, DecodeWhat::Header, PngDepth::Bgr24, out);
    // Decoded into a local picture, so a failure leaves out and rows untouched. The header is
    // copied before the picture moves into the producer.
    DecodedImage image;
    if (!DecodePngStream(in, DecodeWhat::Image, PngDepth::Bgr24, image)) return false;
    out.info = image.info;
    *rows = std::make_unique<DecodedRows>(std::move(image));
    return true;
}

}  // namespace imgcodec
