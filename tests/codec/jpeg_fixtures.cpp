/*
 * Builds test pictures and reference decodes on two owning wrappers, one around libjpeg's
 * decompressor and one around its compressor. Encoding functions configure a compressor, push rows
 * or coefficients through it and copy out the bytes; decoding functions read the header, choose an
 * output form and pull rows into a packed buffer. libjpeg fixes the order: settings follow the
 * defaults and precede the start call, and the memory output is complete only after the finish
 * call.
 */
#include "jpeg_fixtures.h"

#include <cstdlib>

namespace codectest {
namespace {

// A decompressor over bytes that outlive it, its header read.
class Reader {
public:
    // The error manager goes in first, because jpeg_create_decompress clears the struct but keeps
    // err and may already report through it. The source keeps a pointer to the vector's bytes and
    // copies nothing.
    explicit Reader(const std::vector<uint8_t>& jpeg) {
        info.err = jpeg_std_error(&errors_);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
    }
    ~Reader() { jpeg_destroy_decompress(&info); }
    // info.err points at this object's own errors_, so a copy would use another object's manager
    // and destroy the same libjpeg memory twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    jpeg_decompress_struct info{};

private:
    jpeg_error_mgr errors_{};
};

// A compressor writing into memory.
class Writer {
public:
    Writer() {
        info.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer_, &size_);
    }
    ~Writer() {
        jpeg_destroy_compress(&info);
        std::free(buffer_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Holds the whole file only after jpeg_finish_compress, when buffer_ and size_ get their final
    // values.
    std::vector<uint8_t> bytes() const { return {buffer_, buffer_ + size_}; }
    jpeg_compress_struct info{};

private:
    jpeg_error_mgr errors_{};
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

// Starts a quality 95 file of `components` samples a pixel given as `given`.
void Start(jpeg_compress_struct& out, uint32_t width, uint32_t height, int components, J_COLOR_SPACE given,
           J_COLOR_SPACE stored, bool adobe) {
    out.image_width = width;
    out.image_height = height;
    out.input_components = components;
    out.in_color_space = given;
    jpeg_set_defaults(&out);
    jpeg_set_colorspace(&out, stored);
    jpeg_set_quality(&out, 95, TRUE);
    // Comes after jpeg_set_colorspace, which sets this flag itself, to TRUE for CMYK and YCCK.
    out.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&out, TRUE);
}

}  // namespace

std::vector<uint8_t> Recode(const std::vector<uint8_t>& jpeg, const Recoding& recoding) {
    Reader reader(jpeg);
    jpeg_decompress_struct& in = reader.info;
    // Only the entropy coding is undone; the quantised coefficients stay as they are, which makes
    // the re-encoding lossless. The arrays belong to `in`.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);

    Writer writer;
    jpeg_compress_struct& out = writer.info;
    // Resets the output to defaults before copying, so the coding choices below have to follow it.
    jpeg_copy_critical_parameters(&in, &out);
    if (recoding.progressive) jpeg_simple_progression(&out);
    if (!recoding.scans.empty()) {
        out.scan_info = recoding.scans.data();
        out.num_scans = static_cast<int>(recoding.scans.size());
    }
    out.arith_code = recoding.arithmetic ? TRUE : FALSE;
    out.restart_interval = recoding.restartInterval;
    jpeg_write_coefficients(&out, coefficients);
    // The coefficients are read and coded here, not in jpeg_write_coefficients, so the
    // decompressor may be finished only afterwards.
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    return writer.bytes();
}

std::vector<jpeg_scan_info> ManyScans(int refinements) {
    std::vector<jpeg_scan_info> scans;
    for (int c = 0; c < 3; ++c) scans.push_back({1, {c, 0, 0, 0}, 0, 0, 0, 0});
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k < DCTSIZE2; ++k) {
            // With refinements = 2, first is 1: each coefficient gets a scan with Ah 0, Al 1 and
            // then one with Ah 1, Al 0, 381 scans in all. With 1 the inner loop adds nothing and
            // there are 192. A value below 1 would give a negative Al.
            const int first = refinements - 1;
            scans.push_back({1, {c, 0, 0, 0}, k, k, 0, first});
            for (int bit = first; bit > 0; --bit) scans.push_back({1, {c, 0, 0, 0}, k, k, bit, bit - 1});
        }
    return scans;
}

std::vector<uint8_t> EncodeInks(uint32_t width, uint32_t height, const std::vector<uint8_t>& inks, bool adobe,
                                J_COLOR_SPACE stored) {
    Writer writer;
    jpeg_compress_struct& out = writer.info;
    Start(out, width, height, 4, JCS_CMYK, stored, adobe);
    std::vector<uint8_t> row(size_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) {
            const uint8_t ink = inks[y * row.size() + i];
            // Full ink, 255, goes in as 0 with adobe.
            row[i] = adobe ? static_cast<uint8_t>(255 - ink) : ink;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&out, &pointer, 1);
    }
    jpeg_finish_compress(&out);
    return writer.bytes();
}

std::vector<uint8_t> EncodeBgr(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr) {
    Writer writer;
    jpeg_compress_struct& out = writer.info;
    Start(out, width, height, 3, JCS_EXT_BGR, JCS_YCbCr, false);
    for (uint32_t y = 0; y < height; ++y) {
        auto row = const_cast<JSAMPROW>(bgr.data() + size_t{y} * width * 3);
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    return writer.bytes();
}

std::vector<uint8_t> DecodeStoredCmyk(const std::vector<uint8_t>& jpeg) {
    Reader reader(jpeg);
    jpeg_decompress_struct& in = reader.info;
    // Turns YCCK into CMYK but does not undo an Adobe inversion: full ink from EncodeInks with
    // adobe comes back near 0.
    in.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&in);
    std::vector<uint8_t> samples(size_t{in.output_width} * in.output_height * 4);
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = samples.data() + size_t{in.output_scanline} * in.output_width * 4;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    return samples;
}

JfifHeader ReadJfif(const std::vector<uint8_t>& jpeg) {
    const Reader reader(jpeg);
    const jpeg_decompress_struct& in = reader.info;
    JfifHeader header{in.saw_JFIF_marker == TRUE, in.density_unit, in.X_density, in.Y_density, {}};
    // The pointer is null when the header defined no table 0; lumaTable then stays all zero.
    if (in.quant_tbl_ptrs[0])
        for (int i = 0; i < DCTSIZE2; ++i) header.lumaTable[i] = in.quant_tbl_ptrs[0]->quantval[i];
    return header;
}

ScaledPicture DecodeScaled(const std::vector<uint8_t>& jpeg, unsigned denominator) {
    Reader reader(jpeg);
    jpeg_decompress_struct& in = reader.info;
    in.scale_num = 1;
    // Has to be set before the start call, which computes the output size and rounds it up: 803
    // columns at 1/8 become 101.
    in.scale_denom = denominator;
    in.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&in);
    ScaledPicture picture{in.output_width, in.output_height, {}};
    picture.bgr.resize(size_t{picture.width} * picture.height * 3);
    while (in.output_scanline < in.output_height) {
        JSAMPROW row = picture.bgr.data() + size_t{in.output_scanline} * picture.width * 3;
        jpeg_read_scanlines(&in, &row, 1);
    }
    jpeg_finish_decompress(&in);
    return picture;
}

std::array<unsigned, DCTSIZE2> LumaTableFor(int quality) {
    Writer writer;
    jpeg_compress_struct& out = writer.info;
    out.in_color_space = JCS_RGB;
    out.input_components = 3;
    // Needs the two settings above but no start call: the tables are filled in as soon as the
    // quality is set.
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, quality, TRUE);
    std::array<unsigned, DCTSIZE2> table{};
    for (int i = 0; i < DCTSIZE2; ++i) table[i] = out.quant_tbl_ptrs[0]->quantval[i];
    return table;
}

}  // namespace codectest
