/*
 * Turns the DIBs of bitmap records into cairo surfaces and paints them, scaled, onto the canvas.
 * Read decodes a DIB, converts it through ToSurface and files it under the address of its Bitmap,
 * which is also the handle put into bmp.data. Draw and Free look that address up and do nothing
 * when it is not in the map. Read adds a bitmap's bytes to liveBytes_ and Free subtracts the same
 * recorded number.
 */
#include "bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "dib_decoder.h"
#include "dib_output.h"
#include "style.h"

namespace imgcodec::wmf {
namespace {

// One bitmap, and all bitmaps alive at once, within these.
constexpr int64_t kLargestBitmapPixels = int64_t{4096} * 4096;
// A bitmap of the largest size takes 4096 * 4096 * 4 bytes, 64 MiB, so two of them fill this.
constexpr size_t kLiveBitmapBytes = size_t{128} << 20;
constexpr int64_t kLargestSide = 0xFFFF;  // libwmf keeps sides in 16 bits

Surface ToSurface(const DecodedImage& image) {
    const int width = image.info.bmiHeader.biWidth;
    const int height = image.info.bmiHeader.biHeight;
    const bool alpha = static_cast<bool>(image.alpha);
    Surface surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    uint8_t* data = cairo_image_surface_get_data(surface.get());
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
    // Rows of the source are padded to four bytes: a width of 3 takes 12 bytes, not 9. The alpha
    // plane has no padding.
    const size_t rowBytes = static_cast<size_t>(DibStride(width, 24));
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const uint8_t* bgr = image.bits.data() + y * rowBytes;
        const uint8_t* a = alpha ? image.alpha.data() + y * static_cast<size_t>(width) : nullptr;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            // The added 127 rounds to nearest: value 200 at opacity 128 gives (25600 + 127) / 255
            // = 100, and at opacity 255 a value stays as it is.
            const uint32_t opacity = a ? a[x] : 255;
            // cairo keeps colours premultiplied by their alpha.
            const auto channel = [&](uint8_t v) { return (v * opacity + 127) / 255; };
            const uint32_t pixel = opacity << 24 | channel(bgr[3 * x + 2]) << 16 | channel(bgr[3 * x + 1]) << 8 |
                                   channel(bgr[3 * x]);
            std::memcpy(data + y * stride + 4 * x, &pixel, 4);
        }
    }
    // The pixels were written behind cairo's back, so it has to be told before it draws from them.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

void BitmapStore::Read(wmfBMP_Read_t& read) {
    // Cleared first, so that each early return leaves a null handle.
    read.bmp.data = nullptr;
    if (!read.buffer || read.length <= 0) return;
    const std::span<const uint8_t> dib(read.buffer, static_cast<size_t>(read.length));
    DibHeader header;
    DecodedImage image;
    // The limits and a header-only decode come before the byte budget and the full decode, so
    // refused sizes cost no pixel work.
    if (!ReadDibHeader(dib, header) || header.width > kLargestSide || header.height > kLargestSide ||
        header.width * header.height > kLargestBitmapPixels ||
        !DecodeDib(dib, header, std::nullopt, DecodeWhat::Header, DibTarget::Bgr24, image))
        return;
    const size_t bytes = static_cast<size_t>(header.width * header.height) * 4;
    if (liveBytes_ + bytes > kLiveBitmapBytes ||
        !DecodeDib(dib, header, std::nullopt, DecodeWhat::Image, DibTarget::Bgr24, image))
        return;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->surface = ToSurface(image);
    if (!bitmap->surface) return;
    bitmap->bytes = bytes;
    read.bmp.width = static_cast<U16>(image.info.bmiHeader.biWidth);
    read.bmp.height = static_cast<U16>(image.info.bmiHeader.biHeight);
    read.bmp.data = bitmap.get();
    liveBytes_ += bytes;
    // Moving the owner leaves the Bitmap at its address, so the handle survives a rehash of the
    // map.
    bitmaps_.emplace(bitmap.get(), std::move(bitmap));
}

void BitmapStore::Free(wmfBMP& bmp) {
    const auto found = bitmaps_.find(bmp.data);
    // A second Free of the same record ends here, because the first one nulled its handle.
    if (found == bitmaps_.end()) return;
    liveBytes_ -= found->second->bytes;
    bitmaps_.erase(found);
    bmp.data = nullptr;
}

cairo_surface_t* BitmapStore::Find(const wmfBMP& bmp) const {
    const auto found = bitmaps_.find(bmp.data);
    return found == bitmaps_.end() ? nullptr : found->second->surface.get();
}

// The source rectangle's y runs up from the bitmap's last row, as in a DIB.
void BitmapStore::Draw(Canvas& canvas, const wmfBMP_Draw_t& draw) const {
    cairo_surface_t* bitmap = Find(draw.bmp);
    if (!bitmap || draw.crop.w == 0 || draw.crop.h == 0) return;
    const int bitmapHeight = cairo_image_surface_get_height(bitmap);
    // For a bitmap 100 rows high with crop.y 10 and crop.h 30 this is 60, so rows 60 to 89 are
    // drawn.
    const double sourceTop = static_cast<double>(bitmapHeight) - draw.crop.y - draw.crop.h;
    const Point at = canvas.ToPixel(draw.pt);
    const double width = canvas.Horizontal(draw.pixel_width * draw.crop.w);
    const double height = canvas.Vertical(draw.pixel_height * draw.crop.h);
    // A zero extent would give cairo a matrix it cannot invert and put the context into an error
    // state.
    if (!(width > 0 && height > 0)) return;
    // Source pixels are charged as well as page pixels: a 2000 x 1000 crop shrunk to 10 x 10 on
    // the page costs 2,000,100, plus the fixed charge.
    if (!canvas.Afford(canvas.PageArea(at.x, at.y, at.x + width, at.y + height) +
                       static_cast<double>(draw.crop.w) * draw.crop.h))
        return;
    cairo_t* cr = canvas.cr();
    SavedState saved(cr);
    cairo_rectangle(cr, at.x, at.y, width, height);
    // The clip is set while units are still pixels. After the scaling one unit is one bitmap
    // pixel, and the offset of the source brings the crop's corner to the origin.
    cairo_clip(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_scale(cr, width / draw.crop.w, height / draw.crop.h);
    cairo_set_source_surface(cr, bitmap, -static_cast<double>(draw.crop.x), -sourceTop);
    // Padding repeats the bitmap's border pixels, so that filtering at its edge does not blend in
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    UseBlit(cr, BlitOf(draw.type));
    cairo_paint(cr);
}

}  // namespace imgcodec::wmf
