// Lanczos-3 scaling of 24-bit interleaved rasters through zimg. zimg works on
// planes; the rows it asks for are split into small ring buffers as it goes and
// its output rows are joined back the same way, so no full-size planar copy is
// ever made. The graph and every buffer are kept for the next call of the same
// sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct zimg_filter_graph;

namespace resample3 {

struct Plane24 {
    uint8_t* bits;
    ptrdiff_t stride;
    unsigned width;
    unsigned height;
};

class ZimgScaler {
public:
    ZimgScaler();
    ~ZimgScaler();
    ZimgScaler(const ZimgScaler&) = delete;
    ZimgScaler& operator=(const ZimgScaler&) = delete;

    // False when zimg refuses the sizes or the work buffers cannot be had; the
    // destination may then be partly written.
    bool Scale(const Plane24& source, const Plane24& destination);

private:
    struct AlignedFree {
        void operator()(void* block) const;
    };
    using Buffer = std::unique_ptr<uint8_t[], AlignedFree>;
    struct GraphFree {
        void operator()(zimg_filter_graph* graph) const;
    };
    // Three planes of `lines` rows, `mask` selecting the row of an image line.
    struct Ring {
        Buffer data;
        size_t planeStride = 0;
        size_t planeBytes = 0;
        unsigned mask = 0;
        uint8_t* Row(unsigned plane, unsigned line) const;
    };

    bool Prepare(unsigned sw, unsigned sh, unsigned dw, unsigned dh);
    static bool MakeRing(Ring& ring, unsigned width, unsigned height, unsigned lines);
    static int Unpack(void* self, unsigned line, unsigned left, unsigned right);
    static int Pack(void* self, unsigned line, unsigned left, unsigned right);

    std::unique_ptr<zimg_filter_graph, GraphFree> graph_;
    unsigned sizes_[4] = {};
    Buffer tmp_;
    Ring input_;
    Ring output_;
    Plane24 source_{};
    Plane24 destination_{};
};

}  // namespace resample3
