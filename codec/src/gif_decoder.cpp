// GIF through giflib: the first frame on the logical screen. Records are read
// only up to the end of the first frame, so later frames cost nothing.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "dib_output.h"
#include "format_table.h"
#include "gif_lzw_bound.h"

namespace imgcodec {
namespace {

struct MemorySource {
    Input in;
    size_t position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->in.size - source->position);
    std::memcpy(target, source->in.data + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// How the first frame reaches the caller.
enum class Delivery {
    Indexed,      // 8-bit rows with the frame's colour table
    Bgr,          // 24-bit; the screen outside the frame has a colour the table cannot name
    Transparent,  // 24-bit plus alpha; transparent pixels white with alpha 0
};

struct FirstFrame {
    int64_t canvasWidth = 0, canvasHeight = 0;
    GifImageDesc desc{};
    const ColorMapObject* colours = nullptr;  // local, else global, else none
    int transparent = NO_TRANSPARENT_COLOR;
    int fillIndex = 0;                      // screen outside the frame, Indexed delivery
    std::array<uint8_t, 3> fillBgr{255, 255, 255};  // the same for the 24-bit deliveries
    Delivery delivery = Delivery::Indexed;
};

bool ReadGraphicsControl(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// Reads records up to the first image descriptor; the graphic control block
// last seen before it gives the frame's transparency.
bool FindFirstFrame(GifFileType* gif, FirstFrame& frame) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE || !ReadGraphicsControl(gif, frame.transparent)) return false;
    }
}

// The screen grows to hold a first frame that extends past it, as browsers show it.
void Lay(const GifFileType* gif, FirstFrame& frame) {
    frame.desc = gif->Image;
    const GifImageDesc& d = frame.desc;
    frame.canvasWidth = std::max<int64_t>(gif->SWidth, int64_t{d.Left} + d.Width);
    frame.canvasHeight = std::max<int64_t>(gif->SHeight, int64_t{d.Top} + d.Height);
    frame.colours = d.ColorMap ? d.ColorMap : gif->SColorMap;

    const ColorMapObject* global = gif->SColorMap;
    const bool backgroundKnown = global && gif->SBackGroundColor < global->ColorCount;
    if (backgroundKnown) {
        const GifColorType& c = global->Colors[gif->SBackGroundColor];
        frame.fillBgr = {c.Blue, c.Green, c.Red};
    }
    const bool covers = d.Left == 0 && d.Top == 0 && d.Width == frame.canvasWidth && d.Height == frame.canvasHeight;
    const bool backgroundIndexed = backgroundKnown && frame.colours == global;
    frame.fillIndex = backgroundIndexed ? gif->SBackGroundColor : 0;
    if (frame.transparent != NO_TRANSPARENT_COLOR) {
        frame.delivery = Delivery::Transparent;
        frame.fillBgr = {255, 255, 255};
    } else {
        frame.delivery = covers || backgroundIndexed ? Delivery::Indexed : Delivery::Bgr;
    }
}

using ColourTable = std::array<RGBQUAD, 256>;

// Indexes beyond the colour map are black; without any map they are grey levels.
ColourTable MakeColourTable(const ColorMapObject* colours) {
    ColourTable table{};
    if (!colours) {
        for (size_t i = 0; i < table.size(); ++i) {
            const auto grey = static_cast<uint8_t>(i);
            table[i] = RGBQUAD{grey, grey, grey, 0};
        }
        return table;
    }
    for (size_t i = 0; i < std::min<size_t>(static_cast<size_t>(std::max(colours->ColorCount, 0)), table.size()); ++i) {
        const GifColorType& c = colours->Colors[i];
        table[i] = RGBQUAD{c.Blue, c.Green, c.Red, 0};
    }
    return table;
}

struct Pass {
    int start, step;
};
constexpr std::array<Pass, 1> kSequential{{{0, 1}}};
constexpr std::array<Pass, 4> kInterlaced{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

class Canvas {
public:
    Canvas(const FirstFrame& frame, const ColourTable& colours, DecodedImage& out)
        : frame_(frame), colours_(colours), out_(out) {}

    bool Prepare() {
        const bool bgr = frame_.delivery != Delivery::Indexed;
        if (frame_.delivery == Delivery::Transparent && !AllocateAlpha(out_)) return false;
        for (size_t y = 0; y < static_cast<size_t>(frame_.canvasHeight); ++y) {
            uint8_t* row = OutputRow(out_, y);
            if (!bgr) {
                std::memset(row, frame_.fillIndex, static_cast<size_t>(frame_.canvasWidth));
                continue;
            }
            for (size_t x = 0; x < static_cast<size_t>(frame_.canvasWidth); ++x)
                std::memcpy(row + 3 * x, frame_.fillBgr.data(), 3);
        }
        return true;
    }

    // Places one decoded row of the frame, `y` rows below its top.
    void Put(const std::vector<GifPixelType>& line, int y) {
        const size_t canvasY = static_cast<size_t>(frame_.desc.Top) + static_cast<size_t>(y);
        const size_t left = static_cast<size_t>(frame_.desc.Left);
        uint8_t* row = OutputRow(out_, canvasY);
        if (frame_.delivery == Delivery::Indexed) {
            std::copy(line.begin(), line.end(), row + left);
            return;
        }
        uint8_t* alpha = out_.alpha ? out_.alpha.data() + canvasY * static_cast<size_t>(frame_.canvasWidth) : nullptr;
        for (size_t x = 0; x < line.size(); ++x) {
            if (line[x] == frame_.transparent) continue;
            const RGBQUAD& c = colours_[line[x]];
            uint8_t* pixel = row + 3 * (left + x);
            pixel[0] = c.rgbBlue;
            pixel[1] = c.rgbGreen;
            pixel[2] = c.rgbRed;
            if (alpha) alpha[left + x] = 255;
        }
    }

private:
    const FirstFrame& frame_;
    const ColourTable& colours_;
    DecodedImage& out_;
};

// Rows that fail to decode end the frame; the rows before them stay, the rest
// shows the screen behind it, as a truncated file shows in a browser.
void DecodeFrame(GifFileType* gif, const FirstFrame& frame, Canvas& canvas) {
    const int width = frame.desc.Width;
    const int height = frame.desc.Height;
    const int empty = frame.transparent != NO_TRANSPARENT_COLOR ? frame.transparent : frame.fillIndex;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    const auto passes = frame.desc.Interlace ? std::span<const Pass>(kInterlaced) : std::span<const Pass>(kSequential);
    for (const Pass& pass : passes)
        for (int y = pass.start; y < height; y += pass.step) {
            std::fill(line.begin(), line.end(), static_cast<GifPixelType>(empty));
            const bool decoded = DGifGetLine(gif, line.data(), width) == GIF_OK;
            canvas.Put(line, y);
            if (!decoded) return;
        }
}

}  // namespace

bool RecogniseGif(Input in) {
    return in.data && in.size >= 6 && (std::memcmp(in.data, "GIF87a", 6) == 0 || std::memcmp(in.data, "GIF89a", 6) == 0);
}

bool DecodeGif(Input in, DecodeWhat what, DecodedImage& out) {
    if (!RecogniseGif(in)) return false;
    MemorySource source{in};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadFromMemory, &error));
    FirstFrame frame;
    if (!gif || !FindFirstFrame(gif.get(), frame)) return false;
    // A first frame without pixels leaves no picture, only a screen of any size.
    if (gif->Image.Width <= 0 || gif->Image.Height <= 0) return false;
    Lay(gif.get(), frame);
    // The first frame's codes are all the data the picture has; giflib has read
    // up to them.
    const uint64_t pixels = static_cast<uint64_t>(frame.canvasWidth) * static_cast<uint64_t>(frame.canvasHeight);
    if (pixels > MostLzwPixels(in, source.position)) return false;
    const int bits = frame.delivery == Delivery::Indexed ? 8 : 24;
    if (!BeginOutput(out, frame.canvasWidth, frame.canvasHeight, bits, what)) return false;
    const ColourTable colours = MakeColourTable(frame.colours);
    if (bits == 8) std::copy(colours.begin(), colours.end(), out.info.bmiColors);
    if (what == DecodeWhat::Header) return true;

    Canvas canvas(frame, colours, out);
    if (!canvas.Prepare()) return false;
    DecodeFrame(gif.get(), frame, canvas);
    SettleAlpha(out);
    return true;
}

}  // namespace imgcodec
