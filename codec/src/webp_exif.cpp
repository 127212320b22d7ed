// The EXIF block of a WebP file: its EXIF chunk.
#include <webp/demux.h>

#include <memory>
#include <optional>

#include "exif_record.h"
#include "format_table.h"

namespace imgcodec {
namespace {

struct DemuxRelease {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

}  // namespace

// The chunk lies inside the input, which the demuxer does not copy.
std::optional<ExifSegment> FindWebpExif(Input in) {
    if (!RecogniseWebp(in)) return std::nullopt;
    const WebPData data{in.data, in.size};
    const std::unique_ptr<WebPDemuxer, DemuxRelease> demuxer(WebPDemux(&data));
    if (!demuxer) return std::nullopt;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) return std::nullopt;
    const Input block{chunk.chunk.bytes, chunk.chunk.size};
    WebPDemuxReleaseChunkIterator(&chunk);
    if (!block.data || block.data < in.data || block.size > in.size - static_cast<size_t>(block.data - in.data))
        return std::nullopt;
    return ExifSegmentOf(block, static_cast<size_t>(block.data - in.data));
}

}  // namespace imgcodec
