/*
 * Writes a 24-bit raster as an 8-bit RGB PNG. WritePng checks the raster, builds the row pointers
 * and owns the file, while WriteRows makes the libpng calls and turns their errors into false.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool WriteRows(FILE* file, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in a later call lands here again with a nonzero value, so this branch frees
    // both structs for those failures too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    // Rows hold blue first; the transform swaps to PNG's red-first order during writing.
    png_write_png(png, info, PNG_TRANSFORM_BGR, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const char* path, const imageio3::ImageDesc& raster) {
    if (!raster.bits || raster.bitsPerPixel != 24 || raster.width <= 0 || raster.height <= 0) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(raster.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = raster.bits + y * static_cast<size_t>(raster.stride);
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = WriteRows(file, raster.width, raster.height, rows.data());
    // Closing comes first so it happens even after a failed write, and a failed final flush also
    // gives false.
    return std::fclose(file) == 0 && written;
}
