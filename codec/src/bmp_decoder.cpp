// BMP files: a 14-byte file header before a DIB, or (.dib) the DIB alone.
#include <optional>
#include <span>

#include "dib_decoder.h"
#include "format_table.h"
#include "le_read.h"

namespace imgcodec {
namespace {

constexpr size_t kFileHeaderSize = 14;

bool HasFileHeader(Input in) { return in.size >= kFileHeaderSize && in.data[0] == 'B' && in.data[1] == 'M'; }

// A DIB without a file header is taken only when its header reads cleanly, so
// that other formats' first bytes are not mistaken for one.
bool IsBareDib(Input in) {
    DibHeader header;
    return ReadDibHeader({in.data, in.size}, header) && header.coding != DibCoding::Jpeg &&
           header.coding != DibCoding::Png;
}

}  // namespace

bool RecogniseBmp(Input in) { return in.data && (HasFileHeader(in) || IsBareDib(in)); }

bool BeginBmp(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    if (!in.data) return false;
    const std::span<const uint8_t> file(in.data, in.size);
    const bool fileHeader = HasFileHeader(in);
    const auto dib = fileHeader ? file.subspan(kFileHeaderSize) : file;
    DibHeader header;
    if (!ReadDibHeader(dib, header)) return false;
    std::optional<size_t> pixelOffset;
    if (fileHeader) {
        const uint32_t offBits = ReadLe32(in.data + 10);
        if (offBits < kFileHeaderSize) return false;
        pixelOffset = offBits - kFileHeaderSize;
    }
    return BeginDib(dib, header, pixelOffset, DibTarget::Native, std::nullopt, in.file, out, rows);
}

}  // namespace imgcodec
