/*
 * Provides the zero-filled buffers that hold decoded pixels and the size check for pictures. One
 * tally, shared by the whole process, grows with each allocation and shrinks when the buffer's
 * deleter runs; the functions at the end report or restart its figures.
 */
#include "decoded_image.h"

#include "imgcodec/codec_image.h"
#include "platform/huge_pages.h"
#include "platform/memory_tally.h"

#include <algorithm>

namespace imgcodec {
namespace {

platform::MemoryTally& BufferTally() {
    static platform::MemoryTally tally;
    return tally;
}

}  // namespace

void TalliedFree::operator()(uint8_t* p) const {
    std::free(p);
    BufferTally().Remove(size);
}

PixelBuffer PixelBuffer::Allocate(size_t size) {
    PixelBuffer buffer;
    if (size == 0) return buffer;
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!block) return buffer;
    BufferTally().Add(size);
    // The deleter carries the size, so freeing takes off exactly what was added.
    buffer.data_ = std::unique_ptr<uint8_t, TalliedFree>(block, TalliedFree{size});
    platform::PreferHugePages(buffer.data_.get(), size);
    return buffer;
}

size_t CheckedDibSize(int64_t width, int64_t height, int bitCount) {
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32) return 0;
    // Also the widest raster the module builds from it, 4 bytes a pixel, must fit.
    const int64_t dibStride = DibStride(width, bitCount);
    // At 24 bits a width of 5 has a stride of 16, but 20 bytes a row are checked; the result still
    // counts 16.
    if (imageio3::RasterBytes(std::max(dibStride, width * 4), height) < 0) return 0;
    return static_cast<size_t>(dibStride * height);
}

}  // namespace imgcodec

CodecBufferBytes ReadCodecBufferBytes() {
    const auto& tally = imgcodec::BufferTally();
    return {tally.Held(), tally.Peak()};
}

void RestartCodecBufferPeak() { imgcodec::BufferTally().RestartPeak(); }
