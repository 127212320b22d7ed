/*
 * Scales a 24-bit raster by letting a zimg filter graph pull source rows and push finished rows
 * through callbacks. Scale first tries the whole picture as one graph and turns to tiles only when
 * zimg rejects the image size. Either way ScaleRegion does the work: it builds the graph, asks it
 * how many lines it needs buffered, allocates two rings and a scratch block, then runs it. Unpack
 * fills the input ring from the source and Pack empties the output ring into the destination, both
 * reaching their rows through the shared Pass.
 */
#include "zimg_scaler.h"

#include <zimg.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "planar_rows.h"
#include "tile_spans.h"

namespace resample3 {
namespace {

// zimg wants 32-byte aligned rows on x86, 64 in its wide-vector mode.
constexpr size_t kAlignment = 64;

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64 and 65 becomes 128.
size_t AlignUp(size_t value) { return (value + kAlignment - 1) / kAlignment * kAlignment; }

// Memory from the aligned form of new must go back through the aligned form of delete with the
// same alignment, which the default deleter would not do.
struct AlignedFree {
    void operator()(uint8_t* block) const { ::operator delete[](block, std::align_val_t{kAlignment}); }
};
using Buffer = std::unique_ptr<uint8_t[], AlignedFree>;

struct GraphFree {
    void operator()(zimg_filter_graph* graph) const { zimg_filter_graph_free(graph); }
};
using Graph = std::unique_ptr<zimg_filter_graph, GraphFree>;

// Returns an empty Buffer instead of throwing when memory runs out, so callers must test it.
Buffer AlignedBuffer(size_t bytes) {
    return Buffer(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t{kAlignment}, std::nothrow)));
}

// Three planes of `lines` rows, `mask` selecting the row of an image line.
struct Ring {
    Buffer data;
    size_t planeStride = 0;
    size_t planeBytes = 0;
    unsigned mask = 0;

    uint8_t* Row(unsigned plane, unsigned line) const {
        return data.get() + plane * planeBytes + static_cast<size_t>(line & mask) * planeStride;
    }
};

bool MakeRing(Ring& ring, unsigned width, unsigned height, unsigned lines) {
    // zimg rounds the count up to a power of two and returns it less one, so 5 lines give mask 7
    // and 8 rows. ZIMG_BUFFER_MAX means the graph wants the whole image at once, hence a row for
    // each image line.
    ring.mask = zimg_select_buffer_mask(lines);
    const size_t rows = ring.mask == ZIMG_BUFFER_MAX ? height : static_cast<size_t>(ring.mask) + 1;
    ring.planeStride = AlignUp(width);
    ring.planeBytes = ring.planeStride * rows;
    ring.data = AlignedBuffer(ring.planeBytes * 3);
    return ring.data != nullptr;
}

// What the row callbacks of one scaling work on.
struct Pass {
    Plane24 source;
    Plane24 destination;
    Ring input;
    Ring output;
};

// Source and destination get the same colour description, so the graph only resizes. The planes
// actually arrive as blue, green, red; that does no harm because the three are treated alike.
zimg_image_format Format(unsigned width, unsigned height) {
    zimg_image_format format;
    zimg_image_format_default(&format, ZIMG_API_VERSION);
    format.width = width;
    format.height = height;
    format.pixel_type = ZIMG_PIXEL_BYTE;
    format.color_family = ZIMG_COLOR_RGB;
    format.matrix_coefficients = ZIMG_MATRIX_RGB;
    format.pixel_range = ZIMG_RANGE_FULL;
    format.depth = 8;
    return format;
}

// The part of the source, in source pixels, that the destination shows.
struct Region {
    double left, top, width, height;
};

Graph BuildGraph(const Plane24& source, const Plane24& destination, const Region& region) {
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.resample_filter = ZIMG_RESIZE_LANCZOS;
    params.filter_param_a = kLanczosTaps;
    params.dither_type = ZIMG_DITHER_NONE;
    zimg_image_format from = Format(source.width, source.height);
    // Only the source gets a region, in fractions of a pixel if need be; the destination keeps the
    // default, its full size.
    from.active_region = {region.left, region.top, region.width, region.height};
    const zimg_image_format to = Format(destination.width, destination.height);
    return Graph(zimg_filter_graph_build(&from, &to, &params));
}

// zimg may ask for any columns; widen to whole alignment blocks so its vector
// loads only see written bytes.
void Widen(unsigned& left, unsigned& right, unsigned width) {
    // For width 100, columns 70 to 90 become 64 to 100: the right edge would round to 128 but
    // stops at the width, so the source row is not read past its end.
    left = static_cast<unsigned>(left / kAlignment * kAlignment);
    right = static_cast<unsigned>(std::min<size_t>(AlignUp(right), width));
}

// zimg calls this before it reads the line from the input ring. Returning 0 tells it to go on;
// another value would abort the run.
int Unpack(void* user, unsigned line, unsigned left, unsigned right) {
    auto& pass = *static_cast<Pass*>(user);
    const Plane24& source = pass.source;
    Widen(left, right, source.width);
    Deinterleave(source.bits + static_cast<ptrdiff_t>(line) * source.stride, left, right, pass.input.Row(0, line),
                 pass.input.Row(1, line), pass.input.Row(2, line));
    return 0;
}

int Pack(void* user, unsigned line, unsigned left, unsigned right) {
    auto& pass = *static_cast<Pass*>(user);
    const Plane24& destination = pass.destination;
    // The range is not widened here, so only columns zimg has declared finished reach the
    // destination.
    Interleave(pass.output.Row(0, line), pass.output.Row(1, line), pass.output.Row(2, line), left, right,
               destination.bits + static_cast<ptrdiff_t>(line) * destination.stride);
    return 0;
}

// TooLarge is kept apart from Failed because it alone is worth a second try in tiles.
enum class Outcome { Done, TooLarge, Failed };

Outcome ScaleRegion(const Plane24& source, const Plane24& destination, const Region& region) {
    // The error state outlives a call, so it is cleared first; otherwise an old code could be
    // taken for the reason this build failed.
    zimg_clear_last_error();
    const Graph graph = BuildGraph(source, destination, region);
    if (!graph)
        return zimg_get_last_error(nullptr, 0) == ZIMG_ERROR_INVALID_IMAGE_SIZE ? Outcome::TooLarge : Outcome::Failed;
    size_t tmpBytes = 0;
    unsigned inputLines = 0;
    unsigned outputLines = 0;
    // These queries return nonzero on error, so the chain stops at the first one that fails.
    if (zimg_filter_graph_get_tmp_size(graph.get(), &tmpBytes) ||
        zimg_filter_graph_get_input_buffering(graph.get(), &inputLines) ||
        zimg_filter_graph_get_output_buffering(graph.get(), &outputLines))
        return Outcome::Failed;
    // A graph may need no scratch space; asking for at least one byte, rounded to 64, keeps a null
    // result meaning that allocation failed.
    const Buffer tmp = AlignedBuffer(AlignUp(std::max<size_t>(tmpBytes, 1)));
    Pass pass{source, destination, {}, {}};
    if (!tmp || !MakeRing(pass.input, source.width, source.height, inputLines) ||
        !MakeRing(pass.output, destination.width, destination.height, outputLines))
        return Outcome::Failed;

    zimg_image_buffer_const in{};
    in.version = ZIMG_API_VERSION;
    zimg_image_buffer out{};
    out.version = ZIMG_API_VERSION;
    for (unsigned p = 0; p < 3; ++p) {
        // zimg wraps line numbers with the same mask as Ring::Row, so both sides agree on where a
        // line lies.
        in.plane[p] = {pass.input.Row(p, 0), static_cast<ptrdiff_t>(pass.input.planeStride), pass.input.mask};
        out.plane[p] = {pass.output.Row(p, 0), static_cast<ptrdiff_t>(pass.output.planeStride), pass.output.mask};
    }
    const bool done = zimg_filter_graph_process(graph.get(), &in, &out, tmp.get(), &Unpack, &pass, &Pack, &pass) ==
                      ZIMG_ERROR_SUCCESS;
    return done ? Outcome::Done : Outcome::Failed;
}

// zimg refuses sides past an implementation limit, 16384 pixels on 32-bit targets.
// Each tile of the destination then comes from the window of the source its
// filter reaches, so the tiles join as one scaled picture.
bool ScaleInTiles(const Plane24& source, const Plane24& destination) {
    const auto columns = TileSpans(source.width, destination.width);
    const auto rows = TileSpans(source.height, destination.height);
    if (columns.empty() || rows.empty()) return false;
    for (const TileSpan& row : rows)
        for (const TileSpan& column : columns) {
            // Window and tile are views into the full pictures: they keep the full stride and move
            // only the start, so no pixels are copied.
            const Plane24 window{source.bits + static_cast<ptrdiff_t>(row.sourceStart) * source.stride +
                                     static_cast<size_t>(column.sourceStart) * 3,
                                 source.stride, column.sourceLength, row.sourceLength};
            const Plane24 tile{destination.bits + static_cast<ptrdiff_t>(row.start) * destination.stride +
                                   static_cast<size_t>(column.start) * 3,
                               destination.stride, column.length, row.length};
            // Scaling 30000 pixels to 20000 gives tiles of 2721. The second begins at source
            // position 4081.5 and its window at 4075, so activeStart is 6.5; the fraction keeps
            // the sampling in step with the first tile.
            const Region region{column.activeStart, row.activeStart, column.activeLength, row.activeLength};
            // Tiles already finished stay in the destination when a later one fails.
            if (ScaleRegion(window, tile, region) != Outcome::Done) return false;
        }
    return true;
}

}  // namespace

bool Scale(const Plane24& source, const Plane24& destination) {
    const Region whole{0, 0, static_cast<double>(source.width), static_cast<double>(source.height)};
    const Outcome outcome = ScaleRegion(source, destination, whole);
    return outcome == Outcome::Done || (outcome == Outcome::TooLarge && ScaleInTiles(source, destination));
}

}  // namespace resample3
