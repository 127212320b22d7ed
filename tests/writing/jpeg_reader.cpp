// libjpeg's error exit returns here by longjmp; nothing with a destructor lives
// in the functions that set the jump.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "file_readers.h"

namespace writingtest {
namespace {

constexpr double kMetresPerInch = 0.0254;

struct ErrorManager {
    // Must stay the first member: ErrorExit gets a pointer to base and casts it to the whole
    // ErrorManager to reach jump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process. The jump turns a
// bad file into an ordinary failure.
void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

struct Header {
    bool ok;
    UINT8 unit;
    UINT16 x;
    UINT16 y;
    bool hasTable;
    QuantTable table;
};

// The file is opened and closed by Read, so a jump out of libjpeg cannot skip the fclose.
void ReadHeader(std::FILE* file, Header& out) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    // Set before the first libjpeg call that can fail, as ErrorExit would otherwise jump to a
    // buffer that was never filled.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        out.ok = false;
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Reads up to the start of the scan, which is enough for the density and the tables; no pixels
    // are decoded.
    jpeg_read_header(&info, TRUE);
    // Without a JFIF marker the whole read counts as failed, so JpegLuminanceTable gives nullopt
    // for such a file too.
    out.ok = info.saw_JFIF_marker;
    out.unit = info.density_unit;
    out.x = info.X_density;
    out.y = info.Y_density;
    out.hasTable = info.quant_tbl_ptrs[0] != nullptr;
    for (size_t i = 0; out.hasTable && i < 64; ++i) out.table[i] = info.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_decompress(&info);
}

std::optional<Header> Read(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    Header header{};
    ReadHeader(file, header);
    std::fclose(file);
    if (!header.ok) return std::nullopt;
    return header;
}

std::optional<double> ToPelsPerMetre(UINT8 unit, UINT16 density) {
    // Unit 1 is dots per inch: 300 / 0.0254 = 11811.02. Unit 2 is dots per centimetre: 118 becomes
    // 11800. Unit 0 gives only an aspect ratio.
    if (unit == 1) return density / kMetresPerInch;
    if (unit == 2) return density * 100.0;
    return std::nullopt;
}

}  // namespace

std::optional<Resolution> JfifResolution(const std::string& path) {
    const auto header = Read(path);
    if (!header) return std::nullopt;
    return Resolution{ToPelsPerMetre(header->unit, header->x), ToPelsPerMetre(header->unit, header->y)};
}

std::optional<QuantTable> JpegLuminanceTable(const std::string& path) {
    const auto header = Read(path);
    if (!header || !header->hasTable) return std::nullopt;
    return header->table;
}

QuantTable StandardLuminanceTable(int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_set_defaults picks its settings from the input colour space, so that has to be set
    // first.
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    // TRUE limits the entries to 255, as baseline JPEG requires.
    jpeg_set_quality(&info, quality, TRUE);
    QuantTable table{};
    for (size_t i = 0; i < 64; ++i) table[i] = info.quant_tbl_ptrs[0]->quantval[i];
    jpeg_destroy_compress(&info);
    return table;
}

}  // namespace writingtest
