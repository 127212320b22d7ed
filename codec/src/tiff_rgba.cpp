// libtiff's RGBA reader, one strip or row of tiles at a time. Colours are
// delivered unassociated (not premultiplied) so that the 24-bit rows show the
// picture's own colours.
#include <algorithm>
#include <vector>

#include "dib_output.h"
#include "tiff_rows.h"
#include "tiff_routes.h"

namespace imgcodec {
namespace {

// Owns what TIFFRGBAImageBegin sets up.
class RgbaImage {
public:
    explicit RgbaImage(TIFF* tiff) {
        char message[1024];
        begun_ = TIFFRGBAImageBegin(&image_, tiff, 0, message) == 1;
    }
    ~RgbaImage() {
        if (begun_) TIFFRGBAImageEnd(&image_);
    }
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;
    // Begun, with a routine that can put the file's pixels.
    explicit operator bool() const { return begun_ && image_.put.any; }
    TIFFRGBAImage& get() { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

// libtiff premultiplies unassociated alpha. Declaring it associated makes libtiff
// pass the stored samples through; returns whether the stored colours are
// premultiplied, which is how libtiff reads every other kind of alpha.
bool KeepStoredSamples(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds) return true;
    if (kinds[0] != EXTRASAMPLE_UNASSALPHA) return true;
    std::vector<uint16_t> associated(kinds, kinds + count);
    associated[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, associated.data());
    return false;
}

void PutBatch(const uint32_t* raster, uint32_t firstRow, uint32_t rows, bool unpremultiply, TiffRows& out) {
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < out.width(); ++x) {
            const uint32_t pixel = raster[size_t{y} * out.width() + x];
            const uint32_t a = TIFFGetA(pixel);
            if (unpremultiply)
                out.Put(firstRow + y, x, Unpremultiply(TIFFGetR(pixel), a), Unpremultiply(TIFFGetG(pixel), a),
                        Unpremultiply(TIFFGetB(pixel), a), static_cast<uint8_t>(a));
            else
                out.Put(firstRow + y, x, static_cast<uint8_t>(TIFFGetR(pixel)), static_cast<uint8_t>(TIFFGetG(pixel)),
                        static_cast<uint8_t>(TIFFGetB(pixel)), static_cast<uint8_t>(a));
        }
}

}  // namespace

bool RgbaAccepts(TIFF* tiff, const TiffLayout&) {
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message)) return false;
    return static_cast<bool>(RgbaImage(tiff));
}

bool DecodeRgba(TIFF* tiff, const TiffLayout& layout, DecodedImage& out) {
    const bool premultiplied = KeepStoredSamples(tiff);
    RgbaImage image(tiff);
    if (!image) return false;
    TIFFRGBAImage& rgba = image.get();
    // Rows as stored; TiffRows turns them, so that a batch needs no other rows.
    rgba.req_orientation = rgba.orientation;
    if (rgba.alpha && !AllocateAlpha(out)) return false;
    TiffRows rows(out, layout.orientation);
    const uint32_t batch = layout.blockHeight;
    PixelBuffer buffer = PixelBuffer::Allocate(size_t{layout.width} * batch * 4);
    if (!buffer) return false;
    auto* raster = static_cast<uint32_t*>(static_cast<void*>(buffer.data()));
    // A batch that cannot be read (a file cut short) leaves its rows as they
    // are; only a picture whose first batch cannot be read fails.
    for (uint32_t first = 0; first < layout.height; first += batch) {
        const uint32_t count = std::min(batch, layout.height - first);
        rgba.row_offset = static_cast<int>(first);
        rgba.col_offset = 0;
        if (TIFFRGBAImageGet(&rgba, raster, layout.width, count))
            PutBatch(raster, first, count, rgba.alpha && premultiplied, rows);
        else if (first == 0)
            return false;
    }
    return true;
}

}  // namespace imgcodec
