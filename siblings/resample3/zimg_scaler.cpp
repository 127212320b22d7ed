#include "zimg_scaler.h"

#include <zimg.h>

#include <algorithm>
#include <cstdlib>

#include "planar_rows.h"

namespace resample3 {
namespace {

// zimg wants 32-byte aligned rows on x86, 64 in its wide-vector mode.
constexpr size_t kAlignment = 64;
constexpr unsigned kLanczosTaps = 3;

size_t AlignUp(size_t value) { return (value + kAlignment - 1) / kAlignment * kAlignment; }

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

// zimg may ask for any columns; widen to whole alignment blocks so its vector
// loads only see written bytes.
void Widen(unsigned& left, unsigned& right, unsigned width) {
    left = static_cast<unsigned>(left / kAlignment * kAlignment);
    right = static_cast<unsigned>(std::min<size_t>(AlignUp(right), width));
}

}  // namespace

void ZimgScaler::AlignedFree::operator()(void* block) const { std::free(block); }
void ZimgScaler::GraphFree::operator()(zimg_filter_graph* graph) const { zimg_filter_graph_free(graph); }

uint8_t* ZimgScaler::Ring::Row(unsigned plane, unsigned line) const {
    return data.get() + plane * planeBytes + static_cast<size_t>(line & mask) * planeStride;
}

ZimgScaler::ZimgScaler() = default;
ZimgScaler::~ZimgScaler() = default;

bool ZimgScaler::MakeRing(Ring& ring, unsigned width, unsigned height, unsigned lines) {
    ring.mask = zimg_select_buffer_mask(lines);
    const size_t rows = ring.mask == ZIMG_BUFFER_MAX ? height : static_cast<size_t>(ring.mask) + 1;
    ring.planeStride = AlignUp(width);
    ring.planeBytes = ring.planeStride * rows;
    ring.data.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, ring.planeBytes * 3)));
    return ring.data != nullptr;
}

bool ZimgScaler::Prepare(unsigned sw, unsigned sh, unsigned dw, unsigned dh) {
    const unsigned sizes[4] = {sw, sh, dw, dh};
    if (graph_ && std::equal(sizes, sizes + 4, sizes_)) return true;
    graph_.reset();
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.resample_filter = ZIMG_RESIZE_LANCZOS;
    params.filter_param_a = kLanczosTaps;
    params.dither_type = ZIMG_DITHER_NONE;
    const zimg_image_format from = Format(sw, sh);
    const zimg_image_format to = Format(dw, dh);
    std::unique_ptr<zimg_filter_graph, GraphFree> graph(zimg_filter_graph_build(&from, &to, &params));
    if (!graph) return false;
    size_t tmpBytes = 0;
    unsigned inputLines = 0;
    unsigned outputLines = 0;
    if (zimg_filter_graph_get_tmp_size(graph.get(), &tmpBytes) ||
        zimg_filter_graph_get_input_buffering(graph.get(), &inputLines) ||
        zimg_filter_graph_get_output_buffering(graph.get(), &outputLines))
        return false;
    tmp_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, AlignUp(std::max<size_t>(tmpBytes, 1)))));
    if (!tmp_ || !MakeRing(input_, sw, sh, inputLines) || !MakeRing(output_, dw, dh, outputLines)) return false;
    graph_ = std::move(graph);
    std::copy(sizes, sizes + 4, sizes_);
    return true;
}

int ZimgScaler::Unpack(void* self, unsigned line, unsigned left, unsigned right) {
    auto& scaler = *static_cast<ZimgScaler*>(self);
    const Plane24& source = scaler.source_;
    Widen(left, right, source.width);
    Deinterleave(source.bits + static_cast<ptrdiff_t>(line) * source.stride, left, right,
                 scaler.input_.Row(0, line), scaler.input_.Row(1, line), scaler.input_.Row(2, line));
    return 0;
}

int ZimgScaler::Pack(void* self, unsigned line, unsigned left, unsigned right) {
    auto& scaler = *static_cast<ZimgScaler*>(self);
    const Plane24& destination = scaler.destination_;
    Interleave(scaler.output_.Row(0, line), scaler.output_.Row(1, line), scaler.output_.Row(2, line), left,
               right, destination.bits + static_cast<ptrdiff_t>(line) * destination.stride);
    return 0;
}

bool ZimgScaler::Scale(const Plane24& source, const Plane24& destination) {
    if (!Prepare(source.width, source.height, destination.width, destination.height)) return false;
    source_ = source;
    destination_ = destination;
    zimg_image_buffer_const in{};
    in.version = ZIMG_API_VERSION;
    zimg_image_buffer out{};
    out.version = ZIMG_API_VERSION;
    for (unsigned p = 0; p < 3; ++p) {
        in.plane[p] = {input_.Row(p, 0), static_cast<ptrdiff_t>(input_.planeStride), input_.mask};
        out.plane[p] = {output_.Row(p, 0), static_cast<ptrdiff_t>(output_.planeStride), output_.mask};
    }
    return zimg_filter_graph_process(graph_.get(), &in, &out, tmp_.get(), &ZimgScaler::Unpack, this,
                                     &ZimgScaler::Pack, this) == ZIMG_ERROR_SUCCESS;
}

}  // namespace resample3
