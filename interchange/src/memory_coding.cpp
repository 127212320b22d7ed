/*
 * Encodes rasters to memory and decodes memory to rasters through one codec object that is created
 * on demand and shared by all calls. Encode checks the raster and passes its rows to the codec in
 * place. Decode has the codec parse the data, then TakeDecoded copies the rows out and expands
 * them to 24 bits. The caller gets a pointer into the coder's own result, not a copy, so it must
 * not outlive the coder.
 */
#include "interchange/memory_coding.h"

#include <new>

#include "raster/image_desc.h"
#include "raster/info_header.h"
#include "raster/row_expanders.h"

namespace imageio3 {
namespace {

constexpr uint32_t kJpegType = 3;
constexpr int32_t kMaxBitCount = 32;

bool IsEncodable(const ImageDesc* raster) {
    if (!raster || !raster->bits || raster->width <= 0 || raster->height <= 0) return false;
    if (raster->bitsPerPixel <= 0 || raster->bitsPerPixel > kMaxBitCount) return false;
    // Each row must hold its own pixels: a 24-bit raster 10 pixels wide needs a stride of at least
    // 30 bytes.
    if (raster->stride < RowPixelBytes(raster->width, raster->bitsPerPixel)) return false;
    return RasterBytes(raster->stride, raster->height) >= 0 &&
           RasterBytes(DibStride(raster->width, raster->bitsPerPixel), raster->height) >= 0;
}

// The decoded picture as a 24-bit raster, rows in the codec's delivery order;
// null when the codec's header or rows cannot be taken.
std::unique_ptr<MemoryResult> TakeDecoded(CodecImage& codec, const BITMAPINFO& info) {
    const auto& h = info.bmiHeader;
    // A negative height, which a DIB header may use for top-down rows, is refused too, since the
    // sizes below are computed from it directly.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biBitCount == 0 || h.biBitCount > kMaxBitCount) return nullptr;
    const int64_t sourceStride = DibStride(h.biWidth, h.biBitCount);
    const int64_t sourceBytes = RasterBytes(sourceStride, h.biHeight);
    const int64_t stride = DocumentStride(h.biWidth, 3);
    const int64_t rasterBytes = RasterBytes(stride, h.biHeight);
    const uint32_t delivered = codec.GetImgBitsBufSize();
    // Fewer bytes than the header implies would let the row expansion read past the buffer. More
    // are accepted.
    if (sourceBytes < 0 || rasterBytes < 0 || delivered < sourceBytes) return nullptr;

    // The codec is given no buffer size when it copies the rows, so the buffer is as large as the
    // codec reported, not as the header implies.
    auto rows = platform::PageBuffer::Allocate(delivered);
    if (!rows || !codec.GetImgBitsBuffer(rows.data())) return nullptr;
    std::unique_ptr<MemoryResult> result(new (std::nothrow) MemoryResult);
    if (!result) return nullptr;
    result->raster = platform::PageBuffer::Allocate(static_cast<size_t>(rasterBytes));
    if (!result->raster) return nullptr;

    ImageDesc& desc = result->desc;
    SetDefaults24(desc);
    desc.width = h.biWidth;
    desc.height = h.biHeight;
    desc.stride = static_cast<int32_t>(stride);
    // The descriptor points into the raster owned by the same record. Moving the unique_ptr later
    // leaves the record and its pixels where they are, so this pointer stays good.
    desc.bits = result->raster.data();
    DibSource source = SourceOf(info, rows.data());
    source.topRowFirst = true;  // the memory codec delivers the top row first
    if (!ExpandRows(source, desc)) return nullptr;
    return result;
}

}  // namespace

MemoryCoder::MemoryCoder(Services services) : services_(std::move(services)) {}

// The codec goes before the last result, whose raster goes before its record.
MemoryCoder::~MemoryCoder() { codec_.reset(); }

CodecImage* MemoryCoder::Codec() {
    // A failed creation leaves codec_ null, so the next call tries again.
    if (!codec_) codec_ = services_.createCodec();
    return codec_.get();
}

int32_t MemoryCoder::Encode(uint8_t** buffer, int32_t* length, int32_t type, const ImageDesc* raster,
                            int32_t quality) {
    CodecImage* codec = Codec();
    if (!codec || !buffer || !length || !IsEncodable(raster)) return 0;
    BITMAPINFO header{};
    // The codec walks the rows biSizeImage / height bytes apart.
    header.bmiHeader = InfoHeader(raster->width, raster->height, static_cast<uint16_t>(raster->bitsPerPixel),
                                  static_cast<uint32_t>(int64_t{raster->stride} * raster->height));

    // Only the low byte counts: 346 is 0x15A and gives 90. A byte of 0 or above 100 leaves the
    // codec's quality as it was, which may be the value an earlier Encode set, because the codec
    // object is kept between calls.
    const auto qualityByte = static_cast<uint8_t>(quality & 0xFF);
    if (static_cast<uint32_t>(type) == kJpegType && qualityByte >= 1 && qualityByte <= 100)
        codec->jpegQuality = qualityByte;
    return codec->EncodeImage(buffer, length, static_cast<uint32_t>(type), &header, raster->bits);
}

int32_t MemoryCoder::Decode(const uint8_t* data, uint32_t length, uint32_t type, ImageDesc** result) {
    CodecImage* codec = Codec();
    if (!codec || !data || !result) return 0;
    if (!codec->DecodeImage(data, length, type)) return 0;
    BITMAPINFO info{};
    // The header is available only after DecodeImage has succeeded, and TakeDecoded sizes its
    // buffers from it.
    if (!codec->GetBITMAPINFO(&info)) return 0;
    auto decoded = TakeDecoded(*codec, info);
    if (!decoded) return 0;
    // The previous result goes only now, so a failed decode keeps it.
    result_ = std::move(decoded);
    *result = &result_->desc;
    return 1;
}

}  // namespace imageio3
