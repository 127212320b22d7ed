#include "icc_colour.h"

#include <lcms2.h>

#include <array>
#include <cstdlib>

namespace imgcodec {
namespace {

// A bad profile is an ordinary input: LittleCMS's complaints about it are dropped.
void IgnoreError(cmsContext, cmsUInt32Number, const char*) {}

struct ContextFree {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};

// One context for the process, set up once; it holds only the error handler.
cmsContext Context() {
    static const std::unique_ptr<_cmsContext_struct, ContextFree> context = [] {
        std::unique_ptr<_cmsContext_struct, ContextFree> made(cmsCreateContext(nullptr, nullptr));
        if (made) cmsSetLogErrorHandlerTHR(made.get(), IgnoreError);
        return made;
    }();
    return context.get();
}

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// The first byte of each blue, green, red triple.
constexpr cmsUInt32Number kGreyInBgr = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);

struct SourceFormat {
    IccSource source;
    cmsColorSpaceSignature space;
    cmsUInt32Number format;
};

constexpr std::array<SourceFormat, 5> kSourceFormats{{
    {IccSource::Grey, cmsSigGrayData, kGreyInBgr},
    {IccSource::Rgb, cmsSigRgbData, TYPE_BGR_8},
    {IccSource::Cmyk, cmsSigCmykData, TYPE_CMYK_8},
    {IccSource::CmykInverted, cmsSigCmykData, TYPE_CMYK_8_REV},
    {IccSource::Cmyk16, cmsSigCmykData, TYPE_CMYK_16},
}};

const SourceFormat& FormatOf(IccSource source) {
    for (const auto& format : kSourceFormats)
        if (format.source == source) return format;
    return kSourceFormats[1];
}

// Profiles that describe a device's colours; links, abstract and named-colour
// profiles do not.
bool DescribesDevice(cmsHPROFILE profile) {
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    return kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass ||
           kind == cmsSigColorSpaceClass;
}

// A profile holds at least its 128-byte header and the size that header
// states; LittleCMS would read what is left of a cut one.
bool Whole(std::span<const uint8_t> profile) {
    constexpr size_t kHeader = 128;
    if (profile.size() < kHeader) return false;
    const uint32_t stated = uint32_t{profile[0]} << 24 | uint32_t{profile[1]} << 16 | uint32_t{profile[2]} << 8 | profile[3];
    return stated <= profile.size();
}

bool IsThreeByte(IccSource source) { return source == IccSource::Grey || source == IccSource::Rgb; }

// The picture's own values within one level: an sRGB profile, or one as good as.
// Grey sources try every level, colour sources a 9-level cube.
bool LeavesUnchanged(const IccTransform& transform, IccSource source) {
    constexpr int kLevels = 9;
    constexpr size_t kMostProbes = kLevels * kLevels * kLevels;
    std::array<uint8_t, 3 * kMostProbes> probe{};
    size_t count = 0;
    if (source == IccSource::Grey) {
        for (int level = 0; level < 256; ++level, ++count)
            probe[3 * count] = probe[3 * count + 1] = probe[3 * count + 2] = static_cast<uint8_t>(level);
    } else {
        const auto value = [](int step) { return static_cast<uint8_t>(step * 255 / (kLevels - 1)); };
        for (int b = 0; b < kLevels; ++b)
            for (int g = 0; g < kLevels; ++g)
                for (int r = 0; r < kLevels; ++r, ++count) {
                    probe[3 * count] = value(b);
                    probe[3 * count + 1] = value(g);
                    probe[3 * count + 2] = value(r);
                }
    }
    std::array<uint8_t, 3 * kMostProbes> converted{};
    transform.Convert(probe.data(), converted.data(), count);
    for (size_t i = 0; i < 3 * count; ++i)
        if (std::abs(int{probe[i]} - int{converted[i]}) > 1) return false;
    return true;
}

// The profile opened, when it is whole and describes a device in the source's colours.
Profile OpenFor(cmsContext context, std::span<const uint8_t> profile, IccSource source) {
    if (!context || !Whole(profile) || profile.size() > UINT32_MAX) return nullptr;
    Profile from(cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!from || !DescribesDevice(from.get()) || cmsGetColorSpace(from.get()) != FormatOf(source).space) return nullptr;
    return from;
}

}  // namespace

void IccTransform::Release::operator()(void* transform) const { cmsDeleteTransform(transform); }

bool IccTransform::Suits(std::span<const uint8_t> profile, IccSource source) {
    return OpenFor(Context(), profile, source) != nullptr;
}

IccTransform::IccTransform(std::span<const uint8_t> profile, IccSource source) {
    const cmsContext context = Context();
    const Profile from = OpenFor(context, profile, source);
    if (!from) return;
    const SourceFormat& format = FormatOf(source);
    const Profile srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb) return;
    transform_.reset(cmsCreateTransformTHR(context, from.get(), format.format, srgb.get(), TYPE_BGR_8,
                                           INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION));
    threeByte_ = IsThreeByte(source);
    if (transform_ && threeByte_ && LeavesUnchanged(*this, source)) transform_.reset();
}

void IccTransform::Convert(const void* from, uint8_t* to, size_t pixels) const {
    cmsDoTransform(transform_.get(), from, to, static_cast<cmsUInt32Number>(pixels));
}

void IccTransform::ConvertRows(DecodedImage& out) const {
    const BITMAPINFOHEADER& header = out.info.bmiHeader;
    if (!transform_ || !threeByte_ || !out.bits || header.biBitCount != 24) return;
    const auto width = static_cast<size_t>(header.biWidth);
    const auto stride = static_cast<size_t>(DibStride(header.biWidth, 24));
    for (size_t y = 0; y < static_cast<size_t>(header.biHeight); ++y) {
        uint8_t* row = out.bits.data() + y * stride;
        Convert(row, row, width);
    }
}

}  // namespace imgcodec
