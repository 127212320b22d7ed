// libpng reports errors by longjmp: the setjmp frames below hold no object with a
// destructor, and the library's error and warning output is silenced.
#include "png_decoder.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "dib_output.h"

namespace imgcodec {
namespace {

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
    if (length > session->in.size - session->position) png_error(png, "truncated");
    std::memcpy(target, session->in.data + session->position, length);
    session->position += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Reads the header and asks for 8-bit BGRA rows whatever the stored format.
bool ReadHeader(PngSession& s, uint32_t& width, uint32_t& height) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, ReadFromMemory);
    png_read_info(s.png, s.info);
    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    return png_get_rowbytes(s.png, s.info) == static_cast<size_t>(width) * 4;
}

bool ReadRows(PngSession& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

}  // namespace

bool DecodePng(Input in, DecodeWhat what, DecodedImage& out) {
    if (!in.data || in.size < 8 || png_sig_cmp(in.data, 0, 8) != 0) return false;
    PngSession session(in);
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!session.png) return false;
    session.info = png_create_info_struct(session.png);
    uint32_t width = 0;
    uint32_t height = 0;
    if (!session.info || !ReadHeader(session, width, height)) return false;
    if (!BeginOutput(out, width, height, 24, what)) return false;
    if (what == DecodeWhat::Header) return true;

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    PixelBuffer bgra = PixelBuffer::Allocate(rowBytes * height);
    if (!bgra || !AllocateAlpha(out)) return false;
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y) rows[y] = bgra.data() + y * rowBytes;
    if (!ReadRows(session, rows.data())) return false;

    for (size_t y = 0; y < height; ++y) {
        const uint8_t* source = rows[y];
        uint8_t* target = OutputRow(out, y);
        uint8_t* alpha = out.alpha.data() + y * width;
        for (size_t x = 0; x < width; ++x, source += 4, target += 3) {
            std::memcpy(target, source, 3);
            alpha[x] = source[3];
        }
    }
    SettleAlpha(out);
    return true;
}

}  // namespace imgcodec
