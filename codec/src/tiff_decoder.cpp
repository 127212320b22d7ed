// TIFF pictures through libtiff's RGBA interface: the first directory, every
// photometric, depth and compression that interface handles, as 24-bit BGR with
// an alpha plane when the file has alpha. Colours are delivered unassociated
// (not premultiplied) so that the 24-bit rows show the picture's own colours.
#include <cstring>
#include <vector>

#include "format_table.h"
#include "raster/info_header.h"
#include "resolution.h"
#include "tiff_io.h"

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
    explicit operator bool() const { return begun_; }
    TIFFRGBAImage& get() { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

imageio3::PelsPerMetre FileResolution(TIFF* tiff) {
    float x = 0;
    float y = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return {};
    const auto scale = unit == RESUNIT_INCH ? ResolutionUnit::Inch : ResolutionUnit::Centimetre;
    return {NearestPixelsPerMetre(x, scale), NearestPixelsPerMetre(y, scale)};
}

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

uint8_t Unpremultiply(uint32_t colour, uint32_t alpha) {
    if (alpha == 0) return 0;
    const uint32_t value = (colour * 255 + alpha / 2) / alpha;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

// Turns the RGBA raster into DIB rows in the same buffer: row y of the DIB
// starts at or before row y of the raster, and each pixel is read before its
// three bytes are written.
void RasterToDib(uint8_t* buffer, uint32_t width, uint32_t height, size_t stride, uint8_t* alpha,
                 bool premultiplied) {
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* from = buffer + y * width * 4;
        uint8_t* to = buffer + y * stride;
        for (size_t x = 0; x < width; ++x, from += 4, to += 3) {
            uint32_t pixel;
            std::memcpy(&pixel, from, sizeof(pixel));
            const uint32_t a = TIFFGetA(pixel);
            const bool scale = alpha && premultiplied;
            to[0] = scale ? Unpremultiply(TIFFGetB(pixel), a) : static_cast<uint8_t>(TIFFGetB(pixel));
            to[1] = scale ? Unpremultiply(TIFFGetG(pixel), a) : static_cast<uint8_t>(TIFFGetG(pixel));
            to[2] = scale ? Unpremultiply(TIFFGetR(pixel), a) : static_cast<uint8_t>(TIFFGetR(pixel));
            if (alpha) alpha[y * width + x] = static_cast<uint8_t>(a);
        }
        std::memset(to, 0, stride - size_t{width} * 3);
    }
}

bool ReadPixels(TIFF* tiff, uint32_t width, uint32_t height, DecodedImage& out) {
    const bool premultiplied = KeepStoredSamples(tiff);
    RgbaImage image(tiff);
    if (!image) return false;
    image.get().req_orientation = ORIENTATION_TOPLEFT;
    // The raster is at least as large as the DIB rows, which end up in it.
    PixelBuffer buffer = PixelBuffer::Allocate(size_t{width} * height * 4);
    if (!buffer) return false;
    auto* raster = static_cast<uint32_t*>(static_cast<void*>(buffer.data()));
    if (!TIFFRGBAImageGet(&image.get(), raster, width, height)) return false;
    if (image.get().alpha) {
        out.alpha = PixelBuffer::Allocate(size_t{width} * height);
        if (!out.alpha) return false;
    }
    const auto stride = static_cast<size_t>(DibStride(width, 24));
    RasterToDib(buffer.data(), width, height, stride, out.alpha.data(), premultiplied);
    out.bits = std::move(buffer);
    return true;
}

}  // namespace

bool RecogniseTiff(Input in) {
    if (!in.data || in.size < 4) return false;
    const uint8_t* d = in.data;
    const bool little = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
    const bool big = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
    return little || big;
}

bool DecodeTiff(Input in, DecodeWhat what, DecodedImage& out) {
    const TiffReader reader(in);
    TIFF* tiff = reader.get();
    if (!tiff) return false;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return false;
    const size_t size = CheckedDibSize(width, height, 24);
    char message[1024];
    if (size == 0 || !TIFFRGBAImageOK(tiff, message)) return false;
    out.info = BITMAPINFO{};
    out.info.bmiHeader = imageio3::InfoHeader(static_cast<int32_t>(width), static_cast<int32_t>(height), 24,
                                              static_cast<uint32_t>(size), FileResolution(tiff));
    if (what == DecodeWhat::Header) return true;
    return ReadPixels(tiff, width, height, out);
}

}  // namespace imgcodec
