/*
 * Builds small picture files in memory: a computed pixel pattern goes through libpng, libwebp or
 * libheif and comes back as a vector of bytes, with a hand-assembled EXIF block if the caller
 * passes one. libpng and libheif append their output through callbacks to a vector handed over as
 * user data, while libwebp returns a buffer of its own that is copied and then freed. Failed
 * checks throw std::runtime_error, so a test gets a finished file or none. Builds with a sanitizer
 * also define the suppression hooks its runtime looks up by name.
 */
#include "fixtures.h"

#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace formatstest {
namespace {

// High byte first, as the "MM" mark in ExifBlock promises; 0x0112 becomes 01 12. Bits above the
// low 16 are dropped, which Put32 and the 16-bit PNG samples rely on.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// The message names the call that failed, or is libheif's own text when it comes through Check.
void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

// The parts lie in a fixed order: 8 header bytes, the entry count, three 12-byte entries, the
// next-directory offset, then the texts. For "Maker" and "Model 9" the texts start at 50 and 56
// and the block is 64 bytes long. Both texts need at least four characters, since TIFF keeps
// values of four bytes or fewer inside the entry and this code writes an offset.
std::vector<uint8_t> ExifBlock(const char* make, const char* model, uint16_t orientation) {
    // The closing zero is part of a TIFF text and of its count, so "Maker" counts as 6.
    const std::string texts[2] = {std::string(make) + '\0', std::string(model) + '\0'};
    std::vector<uint8_t> out = {'M', 'M', 0, 42};
    Put32(out, 8);
    Put16(out, 3);
    // Offset of the first text, counted from the start of the block: 8 + 2 + 36 + 4 = 50. Adding
    // an entry means changing the 3 here and in the count written above.
    uint32_t data = 8 + 2 + 3 * 12 + 4;
    for (uint16_t i = 0; i < 2; ++i) {
        // Make is 0x010F and Model 0x0110; with Orientation, 0x0112, written last, the tags ascend
        // as TIFF requires.
        Put16(out, 0x010F + i);
        Put16(out, 2);
        Put32(out, static_cast<uint32_t>(texts[i].size()));
        Put32(out, data);
        data += static_cast<uint32_t>(texts[i].size());
    }
    Put16(out, 0x0112);
    Put16(out, 3);
    Put32(out, 1);
    // A 16-bit value sits at the front of the four-byte value field, so the two zero bytes of
    // padding come after it.
    Put16(out, orientation);
    Put16(out, 0);
    // A next-directory offset of zero ends the chain.
    Put32(out, 0);
    for (const auto& text : texts) out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Colours stay between 30 and 209, so no stored colour can pass for the white given to transparent
// pixels. In an 8 x 6 picture, pixel (4, 3) is red 115, green 120, blue 150, alpha 255. Divisions
// are by width and height, so neither may be zero when there are pixels.
Rgba Pattern(uint32_t width, uint32_t height) {
    Rgba picture{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = picture.pixels.data() + (size_t{y} * width + x) * 4;
            p[0] = static_cast<uint8_t>(40 + x * 150 / width);
            p[1] = static_cast<uint8_t>(30 + y * 180 / height);
            p[2] = static_cast<uint8_t>(200 - (x + y) * 100 / (width + height));
            // The column is tested first, so the corner (0, 0) gets 0 and not 128.
            p[3] = x == 0 ? 0 : y == 0 ? 128 : 255;
        }
    return picture;
}

namespace {

// libpng hands the file over in pieces, so each call appends to the vector given to
// png_set_write_fn.
void Collect(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The row for `kind`: palette and grey rows take the pattern's index or level.
std::vector<uint8_t> PngRow(const Rgba& picture, PngKind kind, uint32_t y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < picture.width; ++x) {
        const uint8_t* p = picture.at(x, y);
        switch (kind) {
        case PngKind::Rgba8: row.insert(row.end(), p, p + 4); break;
        case PngKind::Rgba16:
            // A sample of 40 becomes 10152, whose high byte is 39 but which rounds to 40 when
            // divided by 257, so a reader that merely drops the low byte is caught. Zero is kept
            // apart because the unsigned subtraction would wrap and turn clear pixels nearly
            // opaque.
            for (int c = 0; c < 4; ++c) Put16(row, p[c] ? p[c] * 257u - 128 : 0);
            break;
        case PngKind::Palette4:
            // Two pixels share a byte, the left one in the high half. Row 0 of a 5-pixel picture
            // is 01 23 40, the last low half staying zero.
            if (x % 2 == 0) row.push_back(static_cast<uint8_t>((x + y) % 16 << 4));
            else row.back() = static_cast<uint8_t>(row.back() | (x + y) % 16);
            break;
        // The green sample serves as the grey level, so it changes from row to row but not along a
        // row.
        case PngKind::Grey8: row.push_back(p[1]); break;
        }
    }
    return row;
}

}  // namespace

std::vector<uint8_t> PngFile(const Rgba& picture, PngKind kind, const std::vector<uint8_t>& exif) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Require(png && info, "png_create_write_struct");
    png_set_write_fn(png, &out, Collect, nullptr);
    const bool colour = kind == PngKind::Rgba8 || kind == PngKind::Rgba16;
    const int type = colour                        ? PNG_COLOR_TYPE_RGBA
                     : kind == PngKind::Palette4 ? PNG_COLOR_TYPE_PALETTE
                                                 : PNG_COLOR_TYPE_GRAY;
    const int depth = kind == PngKind::Rgba16 ? 16 : kind == PngKind::Palette4 ? 4 : 8;
    // With Adam7 the picture is written in several passes over the same rows, which is why every
    // row is built before png_write_image is called.
    png_set_IHDR(png, info, picture.width, picture.height, depth, type, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    // Sixteen different colours, from (0, 255, 0) to (240, 135, 75), so a wrong index shows as a
    // wrong colour.
    for (int i = 0; i < 16; ++i)
        palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 8), static_cast<png_byte>(i * 5)};
    if (kind == PngKind::Palette4) png_set_PLTE(png, info, palette, 16);
    // Has to be set before png_write_info, which writes the header chunks. The chunk takes the
    // bare TIFF block, without the "Exif" prefix.
    if (!exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), const_cast<png_bytep>(exif.data()));
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t y = 0; y < picture.height; ++y) rows.push_back(PngRow(picture, kind, y));
    // These point into the rows, which must stay alive and unchanged until the image is written.
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> WebpFile(const Rgba& picture, const std::vector<uint8_t>& exif) {
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(picture.pixels.data(), static_cast<int>(picture.width),
                                               static_cast<int>(picture.height), static_cast<int>(picture.width * 4),
                                               &encoded);
    Require(size > 0, "WebPEncodeLosslessRGBA");
    const std::unique_ptr<uint8_t, void (*)(void*)> owned(encoded, WebPFree);
    // Without EXIF the encoder's output is already a complete file; only a metadata chunk needs
    // the mux below.
    if (exif.empty()) return {encoded, encoded + size};
    const WebPData image{encoded, size};
    // The 1 asks the mux to copy the image data, here and for the EXIF chunk.
    const std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxCreate(&image, 1), WebPMuxDelete);
    const WebPData block{exif.data(), exif.size()};
    Require(mux && WebPMuxSetChunk(mux.get(), "EXIF", &block, 1) == WEBP_MUX_OK, "WebPMuxSetChunk");
    WebPData assembled{};
    Require(WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK, "WebPMuxAssemble");
    // Copied out first, because WebPDataClear frees the assembled bytes.
    std::vector<uint8_t> out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

std::vector<uint8_t> LossyWebpFile(const Rgba& picture) {
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeRGBA(picture.pixels.data(), static_cast<int>(picture.width),
                                       static_cast<int>(picture.height), static_cast<int>(picture.width * 4), 90,
                                       &encoded);
    Require(size > 0, "WebPEncodeRGBA");
    const std::unique_ptr<uint8_t, void (*)(void*)> owned(encoded, WebPFree);
    return {encoded, encoded + size};
}

namespace {

void Check(heif_error error) { Require(error.code == heif_error_Ok, error.message); }

// Releases the image even when a Check throws halfway through filling it.
struct HeifImage {
    heif_image* image = nullptr;
    ~HeifImage() { heif_image_release(image); }
};

void FillPattern(HeifImage& out, Size size) {
    Check(heif_image_create(static_cast<int>(size.width), static_cast<int>(size.height), heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &out.image));
    Check(heif_image_add_plane(out.image, heif_channel_interleaved, static_cast<int>(size.width),
                               static_cast<int>(size.height), 8));
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(out.image, heif_channel_interleaved, &stride);
    const Rgba pattern = Pattern(size.width, size.height);
    // Rows are stepped by the stride libheif reports, which may exceed width * 3. Copying three
    // bytes of each pixel leaves the alpha out.
    for (uint32_t y = 0; y < size.height; ++y)
        for (uint32_t x = 0; x < size.width; ++x) std::memcpy(plane + y * stride + x * 3, pattern.at(x, y), 3);
}

// Appends to the vector passed to heif_context_write and reports success, without which libheif
// would treat the write as failed.
heif_error Write(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<uint8_t> HeifFile(Size picture, const std::vector<Size>& thumbnails, const std::vector<uint8_t>& exif,
                              Coding coding) {
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* raw = nullptr;
    const auto format = coding == Coding::Hevc ? heif_compression_HEVC : heif_compression_AV1;
    Check(heif_context_get_encoder_for_format(context.get(), format, &raw));
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(raw, heif_encoder_release);
    Check(heif_encoder_set_lossy_quality(encoder.get(), 90));
    // The uncompressed image is released on return, while the handle lives on in its owner, as the
    // thumbnail and EXIF calls below need it. The pattern is drawn anew at each size, not scaled
    // down.
    const auto encode = [&](Size size) {
        HeifImage image;
        FillPattern(image, size);
        heif_image_handle* handle = nullptr;
        Check(heif_context_encode_image(context.get(), image.image, encoder.get(), nullptr, &handle));
        using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;
        return Handle(handle, heif_image_handle_release);
    };
    // Encoded first, because each thumbnail and the EXIF block are attached to its handle.
    const auto primary = encode(picture);
    Check(heif_context_set_primary_image(context.get(), primary.get()));
    for (const Size size : thumbnails) {
        const auto thumbnail = encode(size);
        // libheif 1.15 makes the first image the thumbnail of the second.
        Check(heif_context_assign_thumbnail(context.get(), thumbnail.get(), primary.get()));
    }
    if (!exif.empty())
        Check(heif_context_add_exif_metadata(context.get(), primary.get(), exif.data(), static_cast<int>(exif.size())));
    std::vector<uint8_t> out;
    heif_writer writer{1, Write};
    Check(heif_context_write(context.get(), &writer, &out));
    return out;
}

}  // namespace formatstest

#if defined(__SANITIZE_ADDRESS__)
// The HEVC encoder behind the HEIF fixtures, libx265, never frees some of what
// each encoder allocates; no code of ours is involved.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // The runtime calls this function by name and reads one "type:pattern" entry per line, so a
    // further entry needs its own newline.
    return "leak:libx265.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// The same libx265 hands work to its own thread pool through atomics of its own
// code, which is not instrumented, so ThreadSanitizer sees none of that hand-over
// and reports each access from a worker as a race; only the fixtures encode HEVC.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    // Same line format as the leak list, but the type here is race.
    return "race:libx265.so\n";
}
#endif
