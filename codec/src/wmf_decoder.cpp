// WMF through libwmf's gd device, rendered on white at 96 dpi. A placeable
// metafile is sized from its bounding box and units per inch; a plain one from
// libwmf's default mapping of its extent (one logical unit per point). The longest
// side is capped at 4096 pixels, the picture scaled down to fit. libwmf reads the
// mapped bytes directly; its error and debug reports are switched off.
//
// libwmf never returns from a device-independent bitmap whose header size is 0,
// so every bitmap header in the records is checked before libwmf sees the file.
//
// The device hands its picture over as a PNG stream through a sink: libwmf then
// frees its own image, which it offers no way to free once handed out raw.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <span>
#include <utility>

#include "dib_output.h"
#include "format_table.h"
#include "le_read.h"
#include "png_decoder.h"
#include "raster/dib_header.h"

namespace imgcodec {
namespace {

constexpr double kDotsPerInch = 96.0;
constexpr int32_t kPixelsPerMeter = 3780;  // 96 dpi
constexpr double kLongestSide = 4096.0;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kLargestRecordField = 12;  // in the standard header, in 16-bit words

constexpr size_t kPlaceableHeaderBytes = 22;
constexpr size_t kMetaHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;  // size in 16-bit words, function
constexpr uint16_t kEndOfFile = 0x0000;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

// Where a record's bitmap header starts. A blit without a source bitmap is told
// apart by its size: the fixed fields only, (function >> 8) + 3 words.
struct DibRecord {
    uint16_t function;
    uint32_t headerOffset;
    bool mayOmitBitmap;
};
constexpr std::array<DibRecord, 5> kDibRecords{{
    {0x0940, 22, true},   // DIBBITBLT
    {0x0B41, 26, true},   // DIBSTRETCHBLT
    {0x0F43, 28, false},  // STRETCHDIB
    {0x0D33, 24, false},  // SETDIBTODEV
    {0x0142, 10, false},  // DIBCREATEPATTERNBRUSH
}};

// The bitmap header and its colour table lie inside the record: libwmf sizes its
// colour table from the header before it reads a byte of it, and takes every
// header that is not a core header for an info header of at least 40 bytes.
bool DibHeaderSound(const uint8_t* record, uint64_t recordBytes, const DibRecord& kind) {
    if (kind.mayOmitBitmap && recordBytes == 2u * ((kind.function >> 8) + 3u)) return true;
    if (kind.headerOffset + 4u > recordBytes) return false;
    const std::span<const uint8_t> dib(record + kind.headerOffset,
                                       static_cast<size_t>(recordBytes - kind.headerOffset));
    imageio3::DibFields header;
    if (!imageio3::ReadDibFields(dib, header)) return false;
    if (header.headerSize != kCoreHeaderBytes && header.headerSize < kInfoHeaderBytes) return false;
    return header.headerSize + imageio3::ColourTableBytes(header) <= dib.size();
}

// Walks the records to the end record or the end of the data.
bool RecordsSound(Input in) {
    size_t pos = (ReadLe32(in.data) == kPlaceableKey ? kPlaceableHeaderBytes : 0) + kMetaHeaderBytes;
    while (in.size - pos >= kRecordHeaderBytes) {
        const uint8_t* record = in.data + pos;
        const uint64_t bytes = 2 * static_cast<uint64_t>(ReadLe32(record));
        const uint16_t function = ReadLe16(record + 4);
        if (bytes < kRecordHeaderBytes || bytes > in.size - pos) return false;
        if (function == kEndOfFile) return true;
        const auto kind = std::find_if(kDibRecords.begin(), kDibRecords.end(),
                                       [function](const DibRecord& r) { return r.function == function; });
        if (kind != kDibRecords.end() && !DibHeaderSound(record, bytes, *kind)) return false;
        pos += static_cast<size_t>(bytes);
    }
    return true;
}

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

// libwmf allocates a buffer of the header's largest record before it reads any
// record; no record can be longer than the file.
bool LargestRecordFits(Input in) {
    const size_t header = ReadLe32(in.data) == kPlaceableKey ? kPlaceableHeaderBytes : 0;
    const uint64_t largest = uint64_t{ReadLe32(in.data + header + kLargestRecordField)} * 2;
    return largest <= in.size - header;
}

}  // namespace

bool RecogniseWmf(Input in) {
    if (!in.data || in.size < 18) return false;
    if (ReadLe32(in.data) == kPlaceableKey) return in.size >= kPlaceableHeaderBytes + kMetaHeaderBytes;
    const uint16_t type = ReadLe16(in.data);
    const uint16_t headerWords = ReadLe16(in.data + 2);
    const uint16_t version = ReadLe16(in.data + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool DecodeWmf(Input in, DecodeWhat what, DecodedImage& out) {
    if (!RecogniseWmf(in) || !LargestRecordFits(in) || !RecordsSound(in)) return false;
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
    if (!DecodePngStream({png.data(), png.size()}, DecodeWhat::Image, PngDepth::Bgr24, page)) return false;
    FlattenOnWhite(page);
    page.info.bmiHeader.biXPelsPerMeter = kPixelsPerMeter;
    page.info.bmiHeader.biYPelsPerMeter = kPixelsPerMeter;
    out = std::move(page);
    return true;
}

}  // namespace imgcodec
