/*
 * Plays a Windows metafile held in memory through GDI, either to measure what it draws or to
 * render it as 24-bit rows. Both paths load the bits into a metafile handle, set the caller's
 * window and viewport mapping, then play the records. Measuring plays into an enhanced metafile
 * and reads its bounds; rendering plays onto a white bitmap and copies the rows out.
 */
#include "platform/metafile_player.h"

#include <cstring>
#include <limits>

#include "windows_api.h"

namespace platform {
namespace {

class Metafile {
public:
    // A size beyond UINT would be truncated by the cast, so it gives a null handle instead.
    explicit Metafile(std::span<const uint8_t> bits)
        : handle_(bits.size() <= std::numeric_limits<UINT>::max()
                      ? SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data())
                      : nullptr) {}
    ~Metafile() {
        if (handle_) DeleteMetaFile(handle_);
    }
    Metafile(const Metafile&) = delete;
    Metafile& operator=(const Metafile&) = delete;
    HMETAFILE get() const { return handle_; }

private:
    HMETAFILE handle_;
};

class MemoryDc {
public:
    MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
    ~MemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// A 24-bit top-down DIB section selected into a DC for the object's lifetime.
class Page {
public:
    Page(HDC dc, uint32_t width, uint32_t height) : dc_(dc) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        // A negative height puts the top row first in memory, which lets the final copy run from
        // row 0 downwards.
        info.bmiHeader.biHeight = -static_cast<LONG>(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (bitmap_) previous_ = SelectObject(dc, bitmap_);
    }
    ~Page() {
        // A bitmap cannot be deleted while a DC has it selected, so the earlier one goes back
        // first.
        if (previous_) SelectObject(dc_, previous_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    const uint8_t* bits() const { return previous_ ? static_cast<const uint8_t*>(bits_) : nullptr; }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

void Map(HDC dc, const MetafileMapping& mapping) {
    // The mode comes first: GDI ignores extents set under the fixed-scale modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, mapping.window.left, mapping.window.top, nullptr);
    SetWindowExtEx(dc, mapping.window.width, mapping.window.height, nullptr);
    SetViewportOrgEx(dc, mapping.viewport.left, mapping.viewport.top, nullptr);
    SetViewportExtEx(dc, mapping.viewport.width, mapping.viewport.height, nullptr);
}

}  // namespace

// GDI keeps the bounds of what a recording draws, in device units.
bool MeasureMetafile(std::span<const uint8_t> metafile, const MetafileMapping& mapping, MetafileRect& drawn) {
    const Metafile picture(metafile);
    if (!picture.get()) return false;
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    if (!recorder) return false;
    Map(recorder, mapping);
    PlayMetaFile(recorder, picture.get());
    // Closing uses up the recorder DC, so only the recording is left to delete.
    HENHMETAFILE recording = CloseEnhMetaFile(recorder);
    if (!recording) return false;
    ENHMETAHEADER header{};
    const bool measured = GetEnhMetaFileHeader(recording, sizeof header, &header) == sizeof header;
    DeleteEnhMetaFile(recording);
    // The bounds are inclusive; nothing drawn leaves them empty.
    const RECTL& bounds = header.rclBounds;
    if (!measured || bounds.right < bounds.left || bounds.bottom < bounds.top) return false;
    // Inclusive edges need the extra one: left 10 and right 19 make a width of 10.
    drawn = {bounds.left, bounds.top, bounds.right - bounds.left + 1, bounds.bottom - bounds.top + 1};
    return true;
}

bool PlayMetafile(std::span<const uint8_t> metafile, const MetafileMapping& mapping, uint32_t width,
                  uint32_t height, uint8_t* rows, size_t stride) {
    const size_t rowBytes = size_t{width} * 3;
    if (!rows || !width || !height || stride < rowBytes || width > INT32_MAX || height > INT32_MAX) return false;
    const Metafile picture(metafile);
    const MemoryDc dc;
    if (!picture.get() || !dc.get()) return false;
    // Declared after the DC and so destroyed before it, while the DC can still take its old bitmap
    // back.
    const Page page(dc.get(), width, height);
    if (!page.bits()) return false;
    const RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Map(dc.get(), mapping);
    // A record GDI cannot play is passed over, as the other players do.
    PlayMetaFile(dc.get(), picture.get());
    // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    // DIB rows are padded to four bytes: a width of 5 gives 15 bytes of pixels and a stride of 16.
    // The caller's stride may differ, so rows are copied singly and without padding.
    const size_t pageStride = (rowBytes + 3) & ~size_t{3};
    for (uint32_t y = 0; y < height; ++y) std::memcpy(rows + y * stride, page.bits() + y * pageStride, rowBytes);
    return true;
}

}  // namespace platform
