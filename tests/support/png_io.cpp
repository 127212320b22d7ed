/*
 * Reads and writes PNG files through libpng, with its longjmp error handling kept apart from C++
 * objects. ReadPng and WritePng own the file, the pixels and the row pointers, and hand them by
 * reference to ReadInto and WriteFrom, which make the libpng calls. A libpng error jumps back into
 * those helpers, which free the libpng structs and return false.
 */
#include "png_io.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <png.h>

namespace testsupport {
namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// libpng requires an error handler not to return. The value 1 makes setjmp return nonzero, which
// selects the cleanup branch.
[[noreturn]] void ErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; everything with a destructor lives in the callers.
bool ReadInto(std::FILE* file, PngImage& image, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers failure of either creation call, as info is also null when png is; the destroy
    // function accepts a null struct.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Must be set before any call that can raise an error. png and info aren't changed after this
    // point, so their values are still valid when control jumps back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Turns palette entries into RGB, widens grey below 8 bits, and turns tRNS transparency into
    // an alpha channel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Applies the transformations to info, so the getters below describe the output rows. A 16-bit
    // grey file without transparency now reports 3 channels.
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.channels = png_get_channels(png, info);
    if (image.channels != 3 && image.channels != 4) png_error(png, "unexpected channel count");
    // The cast comes first so that the product is computed in size_t rather than in 32 bits.
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
    // Row pointers are taken after the resize above, which may move the pixel storage.
    rows.resize(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width * image.channels;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// WritePng has already limited the count to 1, 3 or 4, so the last case is RGB.
int ColourTypeOf(uint32_t channels) {
    if (channels == 1) return PNG_COLOR_TYPE_GRAY;
    return channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
}

bool WriteFrom(std::FILE* file, const PngImage& image, std::span<const uint8_t> profile,
               std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorExit, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, ColourTypeOf(image.channels), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The profile has to be set before png_write_info, which writes the chunks that precede the
    // pixel data.
    if (!profile.empty())
        png_set_iCCP(png, info, "embedded", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                     static_cast<png_uint_32>(profile.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<PngImage> ReadPng(const std::filesystem::path& path) {
    const File file(std::fopen(path.string().c_str(), "rb"));
    if (!file) return std::nullopt;
    PngImage image;
    // Declared here rather than in ReadInto so that a longjmp can't skip its destructor.
    std::vector<png_bytep> rows;
    if (!ReadInto(file.get(), image, rows)) return std::nullopt;
    return image;
}

bool WritePng(const std::filesystem::path& path, const PngImage& image, std::span<const uint8_t> profile) {
    // The row pointers below are computed from width, height and channels, so the buffer must
    // match them exactly. Nothing is created on disk when this check fails.
    if ((image.channels != 1 && image.channels != 3 && image.channels != 4) ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * image.channels)
        return false;
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.Pixel(0, y));
    const File file(std::fopen(path.string().c_str(), "wb"));
    // The flush brings out errors from data still buffered by stdio, which closing in the deleter
    // would ignore.
    return file && WriteFrom(file.get(), image, profile, rows) && std::fflush(file.get()) == 0;
}

}  // namespace testsupport
