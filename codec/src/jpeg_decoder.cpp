// JPEG pictures through libjpeg-turbo, decoded straight into 24-bit BGR DIB rows.
// Grey pictures come out as 24-bit BGR too, so every JPEG has one layout. An
// embedded profile takes the colours to sRGB.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "exif_segment.h"
#include "format_table.h"
#include "icc_colour.h"
#include "icc_segments.h"
#include "jpeg_scan_bound.h"
#include "jpeg_session.h"
#include "platform/mapped_file.h"
#include "raster/info_header.h"
#include "reduction.h"

namespace imgcodec {
namespace {

// Rows handed to libjpeg per call: enough for its widest output group.
constexpr JDIMENSION kRowBatch = 16;
constexpr int kIccMarker = JPEG_APP0 + 2;
// How far libjpeg reads into a mapped file before the pages behind it are given back.
constexpr size_t kReleaseStep = size_t{256} << 10;

uint8_t Scale255(unsigned a, unsigned b) {
    const unsigned t = a * b + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// CMYK as libjpeg delivers it (YCCK already turned into CMYK). Files with an
// Adobe marker store the inks inverted, as Adobe's writers do.
void CmykToBgr(const JSAMPLE* from, uint8_t* to, JDIMENSION width, bool adobeInverted) {
    const unsigned flip = adobeInverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, from += 4, to += 3) {
        const unsigned k = from[3] ^ flip;
        to[0] = Scale255(from[2] ^ flip, k);
        to[1] = Scale255(from[1] ^ flip, k);
        to[2] = Scale255(from[0] ^ flip, k);
    }
}

struct ColourPath {
    J_COLOR_SPACE source;
    J_COLOR_SPACE output;
    int outputComponents;
    // Null: libjpeg writes the DIB rows itself.
    void (*convert)(const JSAMPLE* from, uint8_t* to, JDIMENSION width, bool adobeInverted);
    IccSource profileSource;  // the plain form; Adobe-marked CMYK is inverted
};

constexpr std::array<ColourPath, 5> kColourPaths{{
    {JCS_GRAYSCALE, JCS_EXT_BGR, 3, nullptr, IccSource::Grey},
    {JCS_YCbCr, JCS_EXT_BGR, 3, nullptr, IccSource::Rgb},
    {JCS_RGB, JCS_EXT_BGR, 3, nullptr, IccSource::Rgb},
    {JCS_CMYK, JCS_CMYK, 4, CmykToBgr, IccSource::Cmyk},
    {JCS_YCCK, JCS_CMYK, 4, CmykToBgr, IccSource::Cmyk},
}};

const ColourPath* PathFor(J_COLOR_SPACE source) {
    for (const auto& path : kColourPaths)
        if (path.source == source) return &path;
    return nullptr;
}

// The file's embedded profile as a transform to sRGB; empty without a usable one.
IccTransform ProfileTransform(const jpeg_decompress_struct& info, const ColourPath& path) {
    std::vector<Input> payloads;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == kIccMarker) payloads.push_back({marker->data, marker->data_length});
    const std::vector<uint8_t> profile = AssembleIccProfile(payloads);
    const bool inverted = path.profileSource == IccSource::Cmyk && info.saw_Adobe_marker;
    return IccTransform(profile, inverted ? IccSource::CmykInverted : path.profileSource);
}

// JFIF density when it has a unit, else the EXIF resolution, else unknown.
imageio3::PelsPerMetre FileResolution(const jpeg_decompress_struct& info, Input in) {
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2)) {
        const auto unit = info.density_unit == 1 ? ResolutionUnit::Inch : ResolutionUnit::Centimetre;
        return {NearestPixelsPerMetre(info.X_density, unit), NearestPixelsPerMetre(info.Y_density, unit)};
    }
    if (const auto segment = FindExifSegment(in))
        if (const auto exif = FindExifResolution(*segment))
            return {NearestPixelsPerMetre(exif->x, exif->unit), NearestPixelsPerMetre(exif->y, exif->unit)};
    return {};
}

// A file is read once from start to end: what libjpeg has read past need not
// stay in memory beside the rows it became.
class ReadBehind {
public:
    explicit ReadBehind(Input in) : file_(in.file) {}
    void Advance(const JpegDecompressor& jpeg) {
        const size_t consumed = jpeg.consumed();
        if (!file_ || consumed < released_ + kReleaseStep) return;
        file_->ReleaseBefore(consumed);
        released_ = consumed;
    }

private:
    const platform::MappedFile* file_;
    size_t released_ = 0;
};

// Decoded rows land in the target rows when libjpeg writes them as they are
// stored there, else in scratch; either way they are finished in one place:
// through the profile when there is one, else through the path's conversion.
bool ReadFinished(JpegDecompressor& jpeg, Input in, const ColourPath& path, const IccTransform& profile,
                  const RowTarget& target) {
    auto& info = jpeg.info();
    const bool direct = !path.convert;
    const size_t scratchStride = size_t{info.output_width} * static_cast<size_t>(path.outputComponents);
    const PixelBuffer scratch = direct ? PixelBuffer{} : PixelBuffer::Allocate(scratchStride * kRowBatch);
    if (!direct && !scratch) return false;
    const bool inverted = info.saw_Adobe_marker;
    ReadBehind behind(in);
    std::array<JSAMPROW, kRowBatch> rows{};
    while (info.output_scanline < info.output_height) {
        behind.Advance(jpeg);
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(kRowBatch, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = direct ? target.Row(first + i) : scratch.data() + i * scratchStride;
        JDIMENSION read = 0;
        if (!jpeg.ReadRows(rows.data(), count, read) || read == 0) return false;
        for (JDIMENSION i = 0; i < read; ++i) {
            uint8_t* row = target.Row(first + i);
            if (profile)
                profile.Convert(rows[i], row, info.output_width);
            else if (path.convert)
                path.convert(rows[i], row, info.output_width, inverted);
        }
    }
    return true;
}

// Fewer pixels over the same print size.
imageio3::PelsPerMetre Reduced(imageio3::PelsPerMetre resolution, unsigned reduction) {
    return {ReducedPelsPerMeter(resolution.x, reduction), ReducedPelsPerMeter(resolution.y, reduction)};
}

// How a picture is decoded: its colour path and the reduction `atLeast` allows.
struct Plan {
    const ColourPath* path = nullptr;
    unsigned reduction = 1;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    IccTransform profile;  // set when the output starts
};

// Reads the header. A picture too large for the descriptor is refused by its full
// size, as the header read refuses it.
bool PlanDecode(JpegDecompressor& jpeg, Input in, const MinimumSize* atLeast, Plan& plan) {
    if (!jpeg.Open(in.data, in.size) || !jpeg.SaveMarkers(kIccMarker) || !jpeg.ReadHeader()) return false;
    const auto& info = jpeg.info();
    plan.path = PathFor(info.jpeg_color_space);
    if (!plan.path || CheckedDibSize(info.image_width, info.image_height, 24) == 0 || !FirstScanFits(info))
        return false;
    plan.reduction = atLeast ? ReductionFor(info.image_width, info.image_height, *atLeast) : 1;
    plan.width = ReducedSide(info.image_width, plan.reduction);
    plan.height = ReducedSide(info.image_height, plan.reduction);
    return CheckedDibSize(plan.width, plan.height, 24) != 0;
}

void Describe(JpegDecompressor& jpeg, Input in, const Plan& plan, DecodedImage& out) {
    out.info = BITMAPINFO{};
    out.info.bmiHeader = imageio3::InfoHeader(static_cast<int32_t>(plan.width), static_cast<int32_t>(plan.height), 24,
                                              static_cast<uint32_t>(CheckedDibSize(plan.width, plan.height, 24)),
                                              Reduced(FileResolution(jpeg.info(), in), plan.reduction));
}

// Sets up the output; for a progressive picture libjpeg reads every scan here.
bool StartOutput(JpegDecompressor& jpeg, Plan& plan) {
    auto& info = jpeg.info();
    plan.profile = ProfileTransform(info, *plan.path);
    info.scale_num = 1;
    info.scale_denom = plan.reduction;
    info.out_color_space = plan.path->output;
    if (!jpeg.Start()) return false;
    return info.output_width == plan.width && info.output_height == plan.height &&
           info.output_components == plan.path->outputComponents;
}

bool ReadRows(JpegDecompressor& jpeg, Input in, const Plan& plan, const RowTarget& target) {
    if (target.height != plan.height) return false;
    return ReadFinished(jpeg, in, *plan.path, plan.profile, target);
}

// The whole picture, or with `atLeast` the smallest picture a reduction gives
// that still reaches it.
bool DecodeAt(Input in, DecodeWhat what, const MinimumSize* atLeast, DecodedImage& out) {
    JpegDecompressor jpeg;
    Plan plan;
    if (!PlanDecode(jpeg, in, atLeast, plan)) return false;
    Describe(jpeg, in, plan, out);
    if (what == DecodeWhat::Header) return true;
    out.bits = PixelBuffer::Allocate(out.info.bmiHeader.biSizeImage);
    if (!out.bits || !StartOutput(jpeg, plan)) return false;
    const auto stride = static_cast<size_t>(DibStride(plan.width, 24));
    return ReadRows(jpeg, in, plan, RowTarget{out.bits.data(), stride, plan.height, false});
}

class JpegRows final : public RowProducer {
public:
    bool Start(Input in, const MinimumSize* atLeast, DecodedImage& out) {
        in_ = in;
        if (!PlanDecode(jpeg_, in, atLeast, plan_)) return false;
        Describe(jpeg_, in, plan_, out);
        return StartOutput(jpeg_, plan_);
    }
    bool Produce(const RowTarget& rows) override { return ReadRows(jpeg_, in_, plan_, rows); }

private:
    JpegDecompressor jpeg_;
    Input in_;
    Plan plan_;
};

}  // namespace

bool RecogniseJpeg(Input in) {
    return in.data && in.size >= 3 && in.data[0] == 0xFF && in.data[1] == 0xD8 && in.data[2] == 0xFF;
}

bool DecodeJpeg(Input in, DecodeWhat what, DecodedImage& out) { return DecodeAt(in, what, nullptr, out); }

bool DecodeJpegReduced(Input in, MinimumSize atLeast, DecodedImage& out) {
    return DecodeAt(in, DecodeWhat::Image, &atLeast, out);
}

std::unique_ptr<RowProducer> StartJpeg(Input in, const MinimumSize* atLeast, DecodedImage& out) {
    auto rows = std::make_unique<JpegRows>();
    if (!rows->Start(in, atLeast, out)) return nullptr;
    return rows;
}

}  // namespace imgcodec
