// WMF through libwmf's gd device, rendered on white at 96 dpi. A placeable
// metafile is sized from its bounding box and units per inch; a plain one from
// libwmf's default mapping of its extent (one logical unit per point). The longest
// side is capped at 4096 pixels, the picture scaled down to fit. libwmf reads the
// mapped bytes directly; its error and debug reports are switched off.
//
// The device hands its picture over as a PNG stream through a sink: libwmf then
// frees its own image, which it offers no way to free once handed out raw.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "dib_output.h"
#include "format_table.h"
#include "le_read.h"
#include "png_decoder.h"

namespace imgcodec {
namespace {

constexpr double kDotsPerInch = 96.0;
constexpr int32_t kPixelsPerMeter = 3780;  // 96 dpi
constexpr double kLongestSide = 4096.0;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

class WmfSession {
public:
    WmfSession() {
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api_, flags, &options) != wmf_E_None) api_ = nullptr;
    }
    ~WmfSession() {
        if (!api_) return;
        if (open_) wmf_mem_close(api_);
        wmf_api_destroy(api_);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    // libwmf takes a writable pointer but only reads the metafile.
    bool Open(Input in) {
        if (!api_ || in.size > static_cast<size_t>(LONG_MAX)) return false;
        open_ = wmf_mem_open(api_, const_cast<uint8_t*>(in.data), static_cast<long>(in.size)) == wmf_E_None;
        return open_;
    }

    wmfAPI* api() const { return api_; }
    wmf_gd_t* device() const { return WMF_GD_GetData(api_); }

private:
    wmfAPI* api_ = nullptr;
    bool open_ = false;
};

bool PlanSize(wmfAPI* api, unsigned& width, unsigned& height) {
    if (wmf_display_size(api, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None || !width || !height)
        return false;
    const double scale = std::min(1.0, kLongestSide / std::max(width, height));
    width = std::max(1u, static_cast<unsigned>(std::lround(width * scale)));
    height = std::max(1u, static_cast<unsigned>(std::lround(height * scale)));
    return true;
}

// Receives the PNG stream; no exception may cross back into libwmf.
int CollectPng(void* context, char* buffer, int length) {
    auto* png = static_cast<std::vector<uint8_t>*>(context);
    if (length <= 0) return length;
    try {
        png->insert(png->end(), buffer, buffer + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

// gd draws on an opaque white page; anything it left translucent is put on white.
void FlattenOnWhite(DecodedImage& out) {
    if (!out.alpha) return;
    const size_t width = static_cast<size_t>(out.info.bmiHeader.biWidth);
    for (size_t y = 0; y < static_cast<size_t>(out.info.bmiHeader.biHeight); ++y) {
        uint8_t* row = OutputRow(out, y);
        const uint8_t* alpha = out.alpha.data() + y * width;
        for (size_t x = 0; x < 3 * width; ++x) {
            const int a = alpha[x / 3];
            row[x] = static_cast<uint8_t>((row[x] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    out.alpha = PixelBuffer{};
}

}  // namespace

bool RecogniseWmf(Input in) {
    if (!in.data || in.size < 18) return false;
    if (ReadLe32(in.data) == kPlaceableKey) return in.size >= 22 + 18;
    const uint16_t type = ReadLe16(in.data);
    const uint16_t headerWords = ReadLe16(in.data + 2);
    const uint16_t version = ReadLe16(in.data + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool DecodeWmf(Input in, DecodeWhat what, DecodedImage& out) {
    if (!RecogniseWmf(in)) return false;
    WmfSession session;
    wmfD_Rect bounds{};
    unsigned width = 0;
    unsigned height = 0;
    if (!session.Open(in) || wmf_scan(session.api(), 0, &bounds) != wmf_E_None ||
        !PlanSize(session.api(), width, height) || !BeginOutput(out, width, height, 24, DecodeWhat::Header))
        return false;
    out.info.bmiHeader.biXPelsPerMeter = kPixelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = kPixelsPerMeter;
    if (what == DecodeWhat::Header) return true;

    std::vector<uint8_t> png;
    wmf_gd_t* device = session.device();
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = CollectPng;
    device->bbox = bounds;
    device->width = width;
    device->height = height;
    if (wmf_play(session.api(), 0, &bounds) != wmf_E_None) return false;
    DecodedImage page;
    if (!DecodePng({png.data(), png.size()}, DecodeWhat::Image, page)) return false;
    FlattenOnWhite(page);
    page.info.bmiHeader.biXPelsPerMeter = kPixelsPerMeter;
    page.info.bmiHeader.biYPelsPerMeter = kPixelsPerMeter;
    out = std::move(page);
    return true;
}

}  // namespace imgcodec
