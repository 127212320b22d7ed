/*
 * Builds a contact sheet in one shared raster. RunSheet parses the options, lists the inputs,
 * fixes the geometry in a Layout and checks it before allocating the sheet. RunBatch then calls
 * DrawCell with a picture's index, which selects both the path and the cell, so the order in which
 * cells finish does not matter. DrawCell takes no lock on the sheet and relies on each index
 * having its own rectangle. The sheet is saved once, after the batch returns.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "batch_options.h"
#include "commands.h"
#include "font.h"
#include "paths.h"
#include "progress.h"
#include "read_picture.h"
#include "values.h"

namespace host {

extern const char kSheetUsage[] =
    "sheet IN... -o OUT [--cols N] [--cell WxH] [--dpi N] [--quality Q] [--auto-orient] [-r] [-j N]";
extern const char kSheetHelp[] =
    "      Lays the pictures out as a contact sheet and saves it to OUT (jpg, bmp, tif,\n"
    "      dcm) at the print resolution --dpi (default 300). IN are files or folders, as\n"
    "      for convert -o. The sheet has --cols columns (default 4) of cells WxH\n"
    "      (--cell, default 240x200) in the order of the inputs, 8 pixels of white around\n"
    "      each cell. In its cell each picture is fitted by the module into the space\n"
    "      above its file name, centred, never turned (--auto-orient: upright by its\n"
    "      EXIF orientation); the name takes the lowest 12 pixels of a cell, 24 for cells\n"
    "      160 pixels wide or more, and is cut short with \"..\" when it is too long. A\n"
    "      picture that cannot be read keeps its cell, grey above its name, and is named\n"
    "      with the reason on standard error; the exit status is then 1. A usage error\n"
    "      gives 2.";

namespace {

constexpr int32_t kGap = 8;
// One byte serves all three channels, which makes the colour a neutral grey and lets Fill use
// memset.
constexpr uint8_t kMissing = 0xE0;

struct SheetOptions : BatchOptions {
    int32_t cols = 4;
    Size cell{240, 200};
};

// The lower limit of 1 for columns also keeps Layout from dividing by zero.
constexpr Option<SheetOptions> kOptions[] = {
    {"--cols", true, [](SheetOptions& o, const char* v) { return ParseNumber<int32_t>(v, o.cols, 1, 1000); }},
    {"--cell", true, [](SheetOptions& o, const char* v) { return ParseSize(v, o.cell); }},
};

// Where each cell lies and how its name is drawn.
struct Layout {
    Size cell;
    int32_t cols;
    int32_t rows;
    // Must stay declared before labelHeight, which is computed from it; members are initialised in
    // declaration order.
    int32_t labelScale;
    int32_t labelHeight;

    // Rows are rounded up: 10 pictures in 4 columns give (10 + 3) / 4 = 3, and no pictures give 0.
    Layout(Size cellSize, int32_t columns, size_t count)
        : cell(cellSize),
          cols(columns),
          rows(static_cast<int32_t>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns))),
          labelScale(cellSize.width >= 160 ? 2 : 1),
          labelHeight((kGlyphHeight + 4) * labelScale) {}

    // Computed in 64 bits so that an oversized sheet can be measured and refused instead of
    // overflowing. Four columns of 240 give 4 * 248 + 8 = 1000.
    int64_t Width() const { return int64_t{cols} * (cell.width + kGap) + kGap; }
    int64_t Height() const { return int64_t{rows} * (cell.height + kGap) + kGap; }
    // Narrow arithmetic is enough once RunSheet has limited the sheet to 65535 a side. With the
    // defaults, index 5 is column 1, row 1, at (256, 216).
    int32_t Left(size_t i) const { return kGap + static_cast<int32_t>(i % static_cast<size_t>(cols)) * (cell.width + kGap); }
    int32_t Top(size_t i) const { return kGap + static_cast<int32_t>(i / static_cast<size_t>(cols)) * (cell.height + kGap); }
    // The height can be zero or negative for low cells; RunSheet refuses those before anything is
    // drawn.
    Size PictureArea() const { return {cell.width, cell.height - labelHeight}; }
};

void Fill(HostRaster& sheet, int32_t left, int32_t top, Size size, uint8_t value) {
    for (int32_t y = 0; y < size.height; ++y) std::memset(sheet.Pixel(left, top + y), value, 3 * static_cast<size_t>(size.width));
}

// Does no clipping, so the picture must fit at this position. DrawCell passes rasters of exactly
// the picture area, the size ReadUpright returns.
void Place(HostRaster& sheet, const HostRaster& picture, int32_t left, int32_t top) {
    for (int32_t y = 0; y < picture.desc.height; ++y)
        std::memcpy(sheet.Pixel(left, top + y), picture.Pixel(0, y), 3 * static_cast<size_t>(picture.desc.width));
}

// Fills cell `i` with the picture at `path` and its name; empty on success, else why not.
std::string DrawCell(const ModuleHost& module, const SheetOptions& options, const Layout& layout, HostRaster& sheet,
                     size_t i, const std::string& path) {
    const int32_t left = layout.Left(i);
    const int32_t top = layout.Top(i);
    const Size area = layout.PictureArea();
    // The name is drawn before the picture is opened, so a cell that fails still shows it.
    const std::string name = FitText(std::filesystem::path(path).filename().string(), layout.cell.width, layout.labelScale);
    DrawText(sheet, left + (layout.cell.width - TextWidth(name, layout.labelScale)) / 2, top + area.height + 2 * layout.labelScale,
             name, layout.labelScale);

    std::string why;
    {
        const OpenPicture picture(module, path.c_str());
        if (!picture) {
            why = OpenFailure(path);
        } else {
            try {
                const uint16_t orientation = options.read.autoOrient ? picture.Orientation() : 0;
                // Used without auto-orient too, with orientation 0, because it returns a raster of
                // the full area with the picture already centred.
                if (const auto fitted = ReadUpright(picture, area, imageio3::kDeliverFit, orientation)) {
                    Place(sheet, *fitted, left, top);
                    return {};
                }
                // Caught per cell, so a picture too large for memory costs only its own cell and
                // the batch goes on.
                why = "cannot be read";
            } catch (const std::bad_alloc&) {
                why = "no memory for its raster";
            }
        }
    }
    // Every failure ends here, after the picture has been closed. Only the area above the name is
    // painted.
    Fill(sheet, left, top, area, kMissing);
    return why;
}

}  // namespace

int RunSheet(ModuleHost& module, std::span<char* const> args) {
    SheetOptions options;
    std::vector<const char*> operands;
    if (!ParseArguments<SheetOptions, BatchOptions>("sheet", kOptions, BatchOptionTable(), args, options, operands))
        return 2;
    if (!options.output || operands.empty()) {
        UsageError("sheet", "takes inputs and -o OUT");
        return 2;
    }
    InputList list = ListInputs(operands, options.recurse);
    const Layout layout(options.cell, options.cols, list.inputs.size());
    // Depends on the cell size alone, so it is a usage error even when no input was found. A cell
    // 160 wide needs a height of at least 25, as the name takes 24.
    if (layout.PictureArea().height < 1) {
        UsageError("sheet", "leaves no room above the names in cells of", std::to_string(options.cell.height).c_str());
        return 2;
    }
    // The refused inputs are printed here because this return comes before RunBatch, which
    // otherwise receives them.
    if (list.inputs.empty()) {
        for (const auto& line : list.refused) std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "imageio sheet: no pictures to lay out\n");
        return 1;
    }
    // Has to precede the casts to int32_t below. Default cells allow up to 264 columns and 315
    // rows.
    if (layout.Width() > 65535 || layout.Height() > 65535) {
        UsageError("sheet", "would be larger than 65535 pixels across or down");
        return 2;
    }
    HostRaster sheet(static_cast<int32_t>(layout.Width()), static_cast<int32_t>(layout.Height()));
    std::vector<std::string> paths;
    for (const Input& input : list.inputs) paths.push_back(input.path);
    // The lambda holds references to the layout, sheet and paths, so they must outlive the batch.
    const int status = RunBatch(module, paths, list.refused, WorkersOr(options.workers), ErrorsGoToTerminal(),
                                [&](const ModuleHost& own, size_t i) {
                                    return DrawCell(own, options, layout, sheet, i, paths[i]);
                                });
    // Saved even when some cells failed; their status is returned only if the write succeeds, and
    // a failed write gives 1.
    if (!SavePicture(module, options.output, sheet.desc, options.dpi, options.quality)) {
        std::fprintf(stderr, "imageio sheet: cannot write %s\n", options.output);
        return 1;
    }
    return status;
}

}  // namespace host
