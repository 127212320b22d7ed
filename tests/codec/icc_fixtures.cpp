/*
 * Makes ICC profiles with LittleCMS, computes the reference conversions the tests compare against,
 * and adds, removes or collects the profile segments of JPEG files. Profiles are built in memory
 * and handed out as serialised bytes, which the conversion functions open again. The JPEG code
 * places numbered pieces of a profile right after SOI and, for removal and collection, walks the
 * segments up to the start of the scan.
 */
#include "icc_fixtures.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace codectest {
namespace {

// The closing zero belongs to the tag, so sizeof gives the 12 bytes that are written and compared.
constexpr uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

// LittleCMS handles are plain void pointers. Separate deleters keep profiles and transforms apart
// as types and release each with its own function.
struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;
struct TransformDelete {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

Bytes Save(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    // Without a buffer the call only reports the size needed; the second call fills it.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

Bytes RgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    // One curve serves all three channels and is freed once. The profile keeps its own copy.
    cmsFreeToneCurve(curve);
    return Save(profile.get());
}

// Plain inks over sRGB: each ink takes away its colour, black all of them.
void InksToRgb(const cmsUInt16Number inks[], double rgb[3]) {
    // Full cyan without black gives 0, 1, 1. Black scales all three channels, and at full strength
    // makes them 0.
    const double paper = 1 - inks[3] / 65535.0;
    for (int c = 0; c < 3; ++c) rgb[c] = (1 - inks[c] / 65535.0) * paper;
}

int SampleInksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
    double rgb[3];
    InksToRgb(in, rgb);
    cmsDoTransform(toLab, rgb, out, 1);
    // A sampler returns nonzero to go on to the next grid node; 0 would stop the sampling.
    return 1;
}

int SampleLabToInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* toRgb) {
    double rgb[3];
    cmsDoTransform(toRgb, in, rgb, 1);
    // Reverses InksToRgb by putting the shared darkness into black. For 0.8, 0.4, 0.2 black is 0.2
    // and the inks are 0, 0.5, 0.75, which lead back to the same colour. The clamps are needed
    // because many Lab nodes lie outside sRGB.
    const double most = std::clamp(std::max({rgb[0], rgb[1], rgb[2]}), 0.0, 1.0);
    const double black = 1 - most;
    for (int c = 0; c < 3; ++c) {
        // Pure black would divide by zero, so it uses black ink alone.
        const double ink = most > 0 ? (most - std::clamp(rgb[c], 0.0, 1.0)) / most : 0;
        out[c] = static_cast<cmsUInt16Number>(ink * 65535 + 0.5);
    }
    out[3] = static_cast<cmsUInt16Number>(black * 65535 + 0.5);
    return 1;
}

// A table between identity curves, the form a version 4 lookup tag stores.
cmsPipeline* SampledPipeline(int grid, int inputs, int outputs, cmsSAMPLER16 sampler, void* cargo) {
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr);
    cmsStageSampleCLut16bit(table, sampler, cargo, 0);
    // The pipeline takes over its stages, so freeing the pipeline frees them as well. A null curve
    // list means identity curves.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, inputs, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, outputs, nullptr));
    return pipeline;
}

void Describe(cmsHPROFILE profile, const char* text) {
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
}

Bytes Segment(const Bytes& profile, size_t chunk, unsigned number, unsigned count) {
    // Numbers start at 1. With 560 bytes in pieces of 200, number 3 starts at 400 and holds the
    // remaining 160.
    const size_t start = (number - 1) * chunk;
    const size_t size = std::min(chunk, profile.size() - start);
    // The length field counts itself, the tag and the two number bytes but not the marker, so 160
    // profile bytes give 176. It must fit 16 bits, high byte first.
    const size_t length = 2 + sizeof(kIccTag) + 2 + size;
    Bytes segment{0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), std::begin(kIccTag), std::end(kIccTag));
    segment.push_back(static_cast<uint8_t>(number));
    segment.push_back(static_cast<uint8_t>(count));
    segment.insert(segment.end(), profile.begin() + static_cast<std::ptrdiff_t>(start),
                   profile.begin() + static_cast<std::ptrdiff_t>(start + size));
    return segment;
}

// Calls `visit(offset, length)` for each segment between SOI and SOS.
template <typename Visit>
void ForEachSegment(const Bytes& jpeg, Visit visit) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // Adds the two marker bytes that the stored length leaves out, so `at + length` is the
        // next marker.
        const size_t length = 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        visit(at, length);
        at += length;
    }
}

bool IsIccSegment(const Bytes& jpeg, size_t at) {
    // Other data may also use APP2, so the marker alone is not enough. The bounds are tested
    // before the tag is compared.
    return jpeg[at + 1] == 0xE2 && at + 4 + sizeof(kIccTag) <= jpeg.size() &&
           std::memcmp(jpeg.data() + at + 4, kIccTag, sizeof(kIccTag)) == 0;
}

}  // namespace

Bytes AdobeRgbProfile() {
    // D65 white and a gamma of 563 / 256, about 2.2.
    return RgbProfile({0.3127, 0.3290, 1}, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256);
}

Bytes ProPhotoProfile() {
    return RgbProfile({0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8);
}

Bytes SrgbProfile() {
    const Profile profile(cmsCreate_sRGBProfile());
    return Save(profile.get());
}

Bytes GreyProfile(double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return Save(profile.get());
}

Bytes CmykProfile() {
    const Profile srgb(cmsCreate_sRGBProfile());
    const Profile lab(cmsCreateLab4Profile(nullptr));
    const Transform toLab(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_16,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    const Transform toRgb(cmsCreateTransform(lab.get(), TYPE_Lab_16, srgb.get(), TYPE_RGB_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    const Profile profile(cmsCreateProfilePlaceholder(nullptr));
    // Must come before the tables are written: LittleCMS chooses the type of a lookup tag by the
    // profile's version.
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    Describe(profile.get(), "Plain inks");
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Grid points are per input channel: 9 for four inks make 6561 nodes, 17 for the three Lab
    // values make 4913.
    cmsPipeline* toPcs = SampledPipeline(9, 4, 3, SampleInksToLab, toLab.get());
    cmsPipeline* fromPcs = SampledPipeline(17, 3, 4, SampleLabToInks, toRgb.get());
    // The perceptual and the relative colorimetric intent share one table, so either gives the
    // same colours.
    for (const auto tag : {cmsSigAToB0Tag, cmsSigAToB1Tag}) cmsWriteTag(profile.get(), tag, toPcs);
    for (const auto tag : {cmsSigBToA0Tag, cmsSigBToA1Tag}) cmsWriteTag(profile.get(), tag, fromPcs);
    cmsPipelineFree(toPcs);
    cmsPipelineFree(fromPcs);
    return Save(profile.get());
}

Bytes ConvertToSrgb(const Bytes& profile, uint32_t format, const Bytes& pixels, size_t count) {
    const Profile from(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    // Intent and black point compensation define the result the codec is held to; changing them
    // here changes what the tests expect. `format` must have the channels of the profile's colour
    // space, and `count` is in pixels.
    const Transform transform(cmsCreateTransform(from.get(), format, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION));
    Bytes converted(count * 3);
    cmsDoTransform(transform.get(), pixels.data(), converted.data(), static_cast<cmsUInt32Number>(count));
    return converted;
}

testsupport::PngImage ConvertReference(const testsupport::PngImage& reference, const Bytes& profile) {
    const Profile from(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    const Profile srgb(cmsCreate_sRGBProfile());
    const cmsUInt32Number format = reference.channels == 4 ? TYPE_RGBA_8 : TYPE_RGB_8;
    const Transform transform(cmsCreateTransform(from.get(), format, srgb.get(), format, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA));
    testsupport::PngImage converted = reference;
    cmsDoTransform(transform.get(), reference.pixels.data(), converted.pixels.data(),
                   reference.width * reference.height);
    return converted;
}

Bytes WithIccSegmentsMissing(const Bytes& jpeg, const Bytes& profile, size_t chunk, unsigned missing) {
    // Rounds up: 560 bytes in pieces of 200 make 3 segments.
    const auto count = static_cast<unsigned>((profile.size() + chunk - 1) / chunk);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (unsigned number = count; number >= 1; --number) {
        // The others keep their numbers and the full count, so a reader can tell that one is
        // absent.
        if (number == missing) continue;
        const Bytes segment = Segment(profile, chunk, number, count);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes WithIccSegments(const Bytes& jpeg, const Bytes& profile, size_t chunk) {
    // Numbers start at 1, so 0 leaves none out.
    return WithIccSegmentsMissing(jpeg, profile, chunk, 0);
}

Bytes WithoutIccSegments(const Bytes& jpeg) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    // Ends up where the walk stopped, from where the scan data is copied unchanged. It stays just
    // after SOI if there are no segments.
    size_t end = 2;
    ForEachSegment(jpeg, [&](size_t at, size_t length) {
        if (!IsIccSegment(jpeg, at))
            out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(at + length));
        end = at + length;
    });
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return out;
}

Bytes IccProfileOf(const Bytes& jpeg) {
    // Pieces are joined in the order they stand in the file, without reading their numbers. A JPEG
    // without profile segments gives an empty result.
    Bytes profile;
    ForEachSegment(jpeg, [&](size_t at, size_t length) {
        const size_t header = 4 + sizeof(kIccTag) + 2;
        // The length comes from the file, so it must cover the 18 bytes before the profile data
        // and end within the file before the range is copied.
        if (IsIccSegment(jpeg, at) && length >= header && at + length <= jpeg.size())
            profile.insert(profile.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at + header),
                           jpeg.begin() + static_cast<std::ptrdiff_t>(at + length));
    });
    return profile;
}

}  // namespace codectest
