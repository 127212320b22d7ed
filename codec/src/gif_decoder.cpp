// GIF through giflib: the first frame on the logical screen. Records are read
// only up to the end of the first frame, so later frames cost nothing.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "dib_output.h"
#include "format_table.h"
#include "gif_lzw_bound.h"
#include "read_behind.h"

namespace imgcodec {
namespace {

// giflib reads the file once from its start.
struct MemorySource {
    explicit MemorySource(Input input) : in(input), behind(input.file) {}
    Input in;
    size_t position = 0;
    ReadBehind behind;
};

int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->in.size - source->position);
    std::memcpy(target, source->in.data + source->position, count);
    source->position += count;
    source->behind.Past(source->in.data + source->position);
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

// The logical screen in the caller's rows: the frame's rows as they decode, the
// screen around the frame and the rows it never reaches in the fill.
class Canvas {
public:
    Canvas(const FirstFrame& frame, const ColourTable& colours, const RowTarget& rows)
        : frame_(frame), colours_(colours), rows_(rows), width_(static_cast<size_t>(frame.canvasWidth)),
          put_(static_cast<size_t>(frame.desc.Height), false) {}

    bool Prepare() {
        if (frame_.delivery == Delivery::Transparent && !AllocateAlpha(rows_, width_)) return false;
        const size_t top = static_cast<size_t>(frame_.desc.Top);
        for (size_t y = 0; y < static_cast<size_t>(frame_.canvasHeight); ++y)
            if (y < top || y >= top + put_.size()) Fill(y, 0, width_);
        return true;
    }

    // Places one decoded row of the frame, `y` rows below its top.
    void Put(const std::vector<GifPixelType>& line, int y) {
        put_[static_cast<size_t>(y)] = true;
        const size_t canvasY = static_cast<size_t>(frame_.desc.Top) + static_cast<size_t>(y);
        const size_t left = static_cast<size_t>(frame_.desc.Left);
        Fill(canvasY, 0, left);
        Fill(canvasY, left + line.size(), width_);
        uint8_t* row = rows_.Row(canvasY);
        if (frame_.delivery == Delivery::Indexed) {
            std::copy(line.begin(), line.end(), row + left);
            return;
        }
        uint8_t* alpha = Plane() ? AlphaRow(rows_, width_, canvasY) : nullptr;
        for (size_t x = 0; x < line.size(); ++x) {
            uint8_t* pixel = row + 3 * (left + x);
            if (line[x] == frame_.transparent) {
                std::memcpy(pixel, frame_.fillBgr.data(), 3);
                continue;
            }
            const RGBQUAD& c = colours_[line[x]];
            pixel[0] = c.rgbBlue;
            pixel[1] = c.rgbGreen;
            pixel[2] = c.rgbRed;
            if (alpha) alpha[left + x] = 255;
        }
    }

    // The frame's rows that did not decode show the screen.
    void Finish() {
        for (size_t y = 0; y < put_.size(); ++y)
            if (!put_[y]) Fill(static_cast<size_t>(frame_.desc.Top) + y, 0, width_);
        if (Plane()) DropOpaqueAlpha(*rows_.alpha);
    }

private:
    bool Plane() const { return rows_.alpha && *rows_.alpha; }

    void Fill(size_t y, size_t from, size_t to) {
        if (from >= to) return;
        uint8_t* row = rows_.Row(y);
        if (frame_.delivery == Delivery::Indexed) {
            std::memset(row + from, frame_.fillIndex, to - from);
            return;
        }
        for (size_t x = from; x < to; ++x) std::memcpy(row + 3 * x, frame_.fillBgr.data(), 3);
    }

    const FirstFrame& frame_;
    const ColourTable& colours_;
    const RowTarget& rows_;
    size_t width_;
    std::vector<bool> put_;  // by frame row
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

// The file read up to the first frame's codes, which it decodes when fetched.
class GifRows final : public RowProducer {
public:
    explicit GifRows(Input in) : source_(in) {}

    bool Begin(DecodedImage& out) {
        int error = 0;
        gif_.reset(DGifOpen(&source_, ReadFromMemory, &error));
        if (!gif_ || !FindFirstFrame(gif_.get(), frame_)) return false;
        // A first frame without pixels leaves no picture, only a screen of any size.
        if (gif_->Image.Width <= 0 || gif_->Image.Height <= 0) return false;
        Lay(gif_.get(), frame_);
        // The first frame's codes are all the data the picture has; giflib has read
        // up to them.
        const uint64_t pixels = static_cast<uint64_t>(frame_.canvasWidth) * static_cast<uint64_t>(frame_.canvasHeight);
        if (pixels > MostLzwPixels(source_.in, source_.position)) return false;
        const int bits = frame_.delivery == Delivery::Indexed ? 8 : 24;
        if (!BeginOutput(out, frame_.canvasWidth, frame_.canvasHeight, bits, DecodeWhat::Header)) return false;
        colours_ = MakeColourTable(frame_.colours);
        if (bits == 8) std::copy(colours_.begin(), colours_.end(), out.info.bmiColors);
        return true;
    }

    bool Produce(const RowTarget& rows) override {
        if (rows.height != static_cast<size_t>(frame_.canvasHeight)) return false;
        Canvas canvas(frame_, colours_, rows);
        if (!canvas.Prepare()) return false;
        DecodeFrame(gif_.get(), frame_, canvas);
        canvas.Finish();
        return true;
    }

private:
    MemorySource source_;  // giflib reads through its address
    GifHandle gif_;
    FirstFrame frame_;
    ColourTable colours_{};
};

}  // namespace

bool RecogniseGif(Input in) {
    return in.data && in.size >= 6 && (std::memcmp(in.data, "GIF87a", 6) == 0 || std::memcmp(in.data, "GIF89a", 6) == 0);
}

bool BeginGif(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    if (!RecogniseGif(in)) return false;
    auto gif = std::make_unique<GifRows>(in);
    if (!gif->Begin(out)) return false;
    if (rows) *rows = std::move(gif);
    return true;
}

}  // namespace imgcodec
