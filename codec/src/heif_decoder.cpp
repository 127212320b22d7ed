// HEIF (HEVC) and AVIF (AV1) pictures through libheif: the primary image, grids
// composed and the file's clean aperture, rotation and mirror applied by libheif,
// as 24-bit BGR with an alpha plane when some pixel is not opaque. Samples of more
// than 8 bits are rounded to 8. libheif turns YCbCr into RGB by the file's nclx
// matrix and range; primaries and transfer stay as stored.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "dib_output.h"
#include "format_table.h"
#include "heif_boxes.h"
#include "heif_session.h"

namespace imgcodec {
namespace {

struct HeifPicture {
    uint32_t width;
    uint32_t height;
    bool alpha;
    bool wide;  // more than 8 bits a sample
};

// The picture as libheif describes it. A grid takes the alpha libheif finds in
// its tiles only when an alpha image belongs to the grid itself, as readers that
// follow the format do.
std::optional<HeifPicture> Describe(const heif_image_handle* handle, bool alphaAllowed) {
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    if (width <= 0 || height <= 0) return std::nullopt;
    return HeifPicture{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                       alphaAllowed && heif_image_handle_has_alpha_channel(handle) != 0,
                       heif_image_handle_get_luma_bits_per_pixel(handle) > 8};
}

// Nothing is decoded whose stored size the DIB rows could not hold.
bool Describable(const heif_image_handle* handle, const HeifPicture& picture) {
    const int64_t storedWidth = heif_image_handle_get_ispe_width(handle);
    const int64_t storedHeight = heif_image_handle_get_ispe_height(handle);
    const bool stored = storedWidth <= 0 || storedHeight <= 0 || CheckedDibSize(storedWidth, storedHeight, 24) != 0;
    return stored && CheckedDibSize(picture.width, picture.height, 24) != 0 &&
           CheckedDibSize(picture.height, picture.width, 24) != 0;
}

// Interleaved RGB(A) samples, 8 bits or 16-bit little-endian words of `bits` bits.
class SampleRow {
public:
    SampleRow(const uint8_t* row, bool wide, int bits) : row_(row), wide_(wide), max_((1u << bits) - 1) {}
    uint8_t operator[](size_t i) const {
        if (!wide_) return row_[i];
        const uint32_t value = std::min<uint32_t>(row_[2 * i] | (row_[2 * i + 1] << 8), max_);
        return static_cast<uint8_t>((value * 255 + max_ / 2) / max_);
    }

private:
    const uint8_t* row_;
    bool wide_;
    uint32_t max_;
};

void ConvertRow(const SampleRow& samples, size_t width, bool premultiplied, uint8_t* bgr, uint8_t* alpha) {
    const size_t channels = alpha ? 4 : 3;
    for (size_t x = 0; x < width; ++x, bgr += 3) {
        const size_t at = x * channels;
        const uint8_t a = alpha ? samples[at + 3] : 255;
        for (size_t c = 0; c < 3; ++c)
            bgr[2 - c] = premultiplied ? Unpremultiply(samples[at + c], a) : samples[at + c];
        if (alpha) alpha[x] = a;
    }
}

heif_chroma ChromaOf(const HeifPicture& picture) {
    if (picture.wide) return picture.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    return picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
}

// The decoded size decides the rows: libheif applies every transformation while
// decoding, whatever size it described.
bool DecodePixels(heif_image_handle* handle, const HeifPicture& picture, DecodedImage& out) {
    if (!Describable(handle, picture)) return false;
    const HeifOptionsPtr options(heif_decoding_options_alloc());
    if (!options) return false;
    options->convert_hdr_to_8bit = 0;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle, &decoded, heif_colorspace_RGB, ChromaOf(picture), options.get());
    const HeifImagePtr image(decoded);
    if (error.code != heif_error_Ok || !image) return false;
    const int width = heif_image_get_primary_width(image.get());
    const int height = heif_image_get_primary_height(image.get());
    if (!BeginOutput(out, width, height, 24, DecodeWhat::Image)) return false;
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    if (picture.wide ? bits <= 8 || bits > 16 : bits != 8) return false;
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const auto columns = static_cast<size_t>(width);
    const size_t rowBytes = columns * (picture.alpha ? 4 : 3) * (picture.wide ? 2 : 1);
    if (!plane || stride < 0 || static_cast<size_t>(stride) < rowBytes) return false;
    if (picture.alpha && !AllocateAlpha(out)) return false;
    const bool premultiplied = picture.alpha && heif_image_handle_is_premultiplied_alpha(handle);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        ConvertRow(SampleRow(plane + y * static_cast<size_t>(stride), picture.wide, bits), columns, premultiplied,
                   OutputRow(out, y), picture.alpha ? out.alpha.data() + y * columns : nullptr);
    SettleAlpha(out);
    return true;
}

// The header comes from libheif's description unless that is known to be the
// stored size: then only decoding tells.
bool DecodeHandle(heif_image_handle* handle, const PrimaryItemFacts& facts, DecodeWhat what, DecodedImage& out) {
    const auto picture = Describe(handle, facts.hasAuxiliary);
    if (!picture) return false;
    if (what == DecodeWhat::Header && !facts.transformBeforeExtent)
        return Describable(handle, *picture) && BeginOutput(out, picture->width, picture->height, 24, what);
    DecodedImage image;
    if (!DecodePixels(handle, *picture, image)) return false;
    // Otherwise the description was the header: a picture of another size is not
    // the one the header read promised.
    const auto& decoded = image.info.bmiHeader;
    const bool described = decoded.biWidth == static_cast<int32_t>(picture->width) &&
                           decoded.biHeight == static_cast<int32_t>(picture->height);
    if (!facts.transformBeforeExtent && !described) return false;
    if (what == DecodeWhat::Header) image.bits = PixelBuffer{}, image.alpha = PixelBuffer{};
    out = std::move(image);
    return true;
}

// The brands of the file type box, major brand first.
std::vector<std::string_view> Brands(Input in) {
    std::vector<std::string_view> brands;
    if (!in.data || in.size < 16 || std::memcmp(in.data + 4, "ftyp", 4) != 0) return brands;
    const size_t box = (size_t{in.data[0]} << 24) | (size_t{in.data[1]} << 16) | (size_t{in.data[2]} << 8) | in.data[3];
    if (box < 16 || box > in.size) return brands;
    const auto* text = reinterpret_cast<const char*>(in.data);
    brands.emplace_back(text + 8, 4);
    for (size_t at = 16; at + 4 <= box; at += 4) brands.emplace_back(text + at, 4);
    return brands;
}

template <size_t N>
bool HasBrand(Input in, const std::array<std::string_view, N>& wanted) {
    const auto brands = Brands(in);
    return std::any_of(brands.begin(), brands.end(), [&](std::string_view brand) {
        return std::find(wanted.begin(), wanted.end(), brand) != wanted.end();
    });
}

}  // namespace

bool RecogniseHeif(Input in) {
    static constexpr std::array<std::string_view, 11> kBrands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                                 "hevm", "hevs", "mif1", "mif2", "msf1"};
    return HasBrand(in, kBrands);
}

bool RecogniseAvif(Input in) {
    static constexpr std::array<std::string_view, 2> kBrands = {"avif", "avis"};
    return HasBrand(in, kBrands);
}

bool DecodeHeif(Input in, DecodeWhat what, DecodedImage& out) {
    const HeifFile file(in);
    if (!file) return false;
    // Without readable boxes libheif's description is all there is.
    const PrimaryItemFacts facts = ReadPrimaryItemFacts(in).value_or(PrimaryItemFacts{false, true});
    return DecodeHandle(file.primary(), facts, what, out);
}

// Of the primary image's thumbnails the largest that is no larger than the
// picture, either way round.
bool DecodeHeifThumbnail(Input in, DecodedImage& out) {
    const HeifFile file(in);
    if (!file) return false;
    const auto primary = Describe(file.primary(), true);
    const int count = heif_image_handle_get_number_of_thumbnails(file.primary());
    if (!primary || count <= 0) return false;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    ids.resize(static_cast<size_t>(heif_image_handle_get_list_of_thumbnail_IDs(file.primary(), ids.data(), count)));
    const auto [primarySmaller, primaryLarger] = std::minmax(primary->width, primary->height);
    HeifHandlePtr best;
    uint64_t bestArea = 0;
    for (const heif_item_id id : ids) {
        heif_image_handle* found = nullptr;
        if (heif_image_handle_get_thumbnail(file.primary(), id, &found).code != heif_error_Ok) continue;
        HeifHandlePtr thumbnail(found);
        const auto size = thumbnail ? Describe(thumbnail.get(), true) : std::nullopt;
        if (!size) continue;
        const auto [smaller, larger] = std::minmax(size->width, size->height);
        const uint64_t area = uint64_t{size->width} * size->height;
        if (larger > primaryLarger || smaller > primarySmaller || area <= bestArea) continue;
        best = std::move(thumbnail);
        bestArea = area;
    }
    return best && DecodeHandle(best.get(), PrimaryItemFacts{false, true}, DecodeWhat::Image, out);
}

}  // namespace imgcodec
