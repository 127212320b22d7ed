// The decoders, one entry per format, in the order content recognition tries them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "decoded_image.h"
#include "encoders.h"
#include "exif_segment.h"
#include "imgcodec/codec_image.h"

namespace imgcodec {

struct FormatEntry {
    uint32_t memoryType;           // imgcodec::MemoryType
    const char* extensions[3];     // lower case, used as a hint only
    bool (*recognise)(Input in);   // true when the bytes look like this format
    bool (*decode)(Input in, DecodeWhat what, DecodedImage& out);
    // Null for the formats that are only read.
    bool (*encode)(const EncodeSource& source, const EncodeSettings& settings, std::vector<uint8_t>& out);
    // The picture reduced as far as it still reaches `atLeast`; null for the
    // formats that always decode at full size.
    bool (*decodeReduced)(Input in, MinimumSize atLeast, DecodedImage& out);
    // The file's EXIF record and its embedded thumbnail; null where the format has none.
    bool (*readExif)(Input in, JPGEXIFINFO& info);
    bool (*decodeThumbnail)(Input in, DecodedImage& out);
    // Describes the picture as a header decode does and starts decoding it, so
    // that what fails before the first row fails here; the rows come when fetched.
    // Null for the formats that decode into a buffer of their own. The input must
    // outlive the producer.
    std::unique_ptr<RowProducer> (*start)(Input in, const MinimumSize* atLeast, DecodedImage& out);
};

std::span<const FormatEntry> Formats();

// A format whose decoder writes the rows where the caller wants them: one
// function describes the picture in `out` and, given `rows`, starts decoding it,
// failing as a header read fails. Its decode and start entries are made from it.
using BeginDecode = bool (*)(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);
bool DecodeThrough(BeginDecode begin, Input in, DecodeWhat what, DecodedImage& out);
template <BeginDecode Begin>
bool DecodeBy(Input in, DecodeWhat what, DecodedImage& out) {
    return DecodeThrough(Begin, in, what, out);
}
template <BeginDecode Begin>
std::unique_ptr<RowProducer> StartBy(Input in, const MinimumSize*, DecodedImage& out) {
    std::unique_ptr<RowProducer> rows;
    return Begin(in, out, &rows) ? std::move(rows) : nullptr;
}

// Decoders, one file each.
bool RecogniseBmp(Input in);
bool BeginBmp(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);
bool RecogniseGif(Input in);
bool BeginGif(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);
bool RecogniseJpeg(Input in);
bool DecodeJpeg(Input in, DecodeWhat what, DecodedImage& out);
bool DecodeJpegReduced(Input in, MinimumSize atLeast, DecodedImage& out);
std::unique_ptr<RowProducer> StartJpeg(Input in, const MinimumSize* atLeast, DecodedImage& out);
bool RecogniseTiff(Input in);
bool BeginTiff(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);
bool RecogniseIco(Input in);
bool BeginIco(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows);
bool RecogniseWmf(Input in);
bool DecodeWmf(Input in, DecodeWhat what, DecodedImage& out);
bool RecognisePng(Input in);
bool DecodePng(Input in, DecodeWhat what, DecodedImage& out);
std::optional<ExifSegment> FindPngExif(Input in);
bool RecogniseWebp(Input in);
bool DecodeWebp(Input in, DecodeWhat what, DecodedImage& out);
bool DecodeWebpReduced(Input in, MinimumSize atLeast, DecodedImage& out);
std::optional<ExifSegment> FindWebpExif(Input in);
bool RecogniseHeif(Input in);
bool RecogniseAvif(Input in);
bool DecodeHeif(Input in, DecodeWhat what, DecodedImage& out);
bool ReadHeifExif(Input in, JPGEXIFINFO& info);
bool DecodeHeifThumbnail(Input in, DecodedImage& out);

}  // namespace imgcodec
