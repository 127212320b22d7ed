// TIFF pictures: the first directory, as 24-bit BGR with an alpha plane when the
// file has alpha. The header read takes the same route as the decode, so both
// describe the same picture.
#include <array>

#include "format_table.h"
#include "raster/info_header.h"
#include "tiff_io.h"
#include "tiff_layout.h"
#include "tiff_profile.h"
#include "tiff_routes.h"

namespace imgcodec {
namespace {

// Samples wider than 8 bits are the codec's own, so that they are rounded, and
// so are inks with a profile or alpha; then the 8-bit and narrower layouts it
// reads as libtiff's RGBA reader would; then whatever that reader reads; then
// the rest the codec can read.
constexpr std::array<TiffRoute, 4> kRoutes{{
    {OwnSamplesAccept, StartSamples},
    {BytesAccept, StartBytes},
    {RgbaAccepts, StartRgba},
    {SamplesAccept, StartSamples},
}};

const TiffRoute* RouteFor(TIFF* tiff, const TiffLayout& layout) {
    for (const auto& route : kRoutes)
        if (route.accepts(tiff, layout)) return &route;
    return nullptr;
}

// The first directory read and its route chosen; the pixels decode when fetched.
class TiffPicture final : public RowProducer {
public:
    explicit TiffPicture(Input in) : in_(in), reader_(in) {}

    // With `start`, also starts the decode.
    bool Begin(DecodedImage& out, bool start) {
        TIFF* tiff = reader_.get();
        if (!tiff) return false;
        layout_ = ReadLayout(tiff, in_);
        if (!layout_) return false;
        const TiffRoute* route = RouteFor(tiff, *layout_);
        if (!route) return false;
        const size_t size = CheckedDibSize(layout_->width, layout_->height, 24);
        out.info = BITMAPINFO{};
        out.info.bmiHeader =
            imageio3::InfoHeader(static_cast<int32_t>(layout_->width), static_cast<int32_t>(layout_->height), 24,
                                 static_cast<uint32_t>(size), layout_->resolution);
        if (start) decode_ = route->start(tiff, *layout_, in_);
        return !start || decode_;
    }

    bool Produce(const RowTarget& rows) override {
        if (rows.height != layout_->height) return false;
        const IccTransform profile = TiffProfile(reader_.get());
        return decode_->Produce(TiffOutput{rows, layout_->width, layout_->orientation, profile});
    }

private:
    Input in_;
    TiffReader reader_;
    std::optional<TiffLayout> layout_;
    std::unique_ptr<TiffDecode> decode_;
};

}  // namespace

bool RecogniseTiff(Input in) {
    if (!in.data || in.size < 4) return false;
    const uint8_t* d = in.data;
    const bool little = d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0;
    const bool big = d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43);
    return little || big;
}

bool BeginTiff(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    auto picture = std::make_unique<TiffPicture>(in);
    if (!picture->Begin(out, rows != nullptr)) return false;
    if (rows) *rows = std::move(picture);
    return true;
}

}  // namespace imgcodec
