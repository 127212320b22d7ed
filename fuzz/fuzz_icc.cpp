// Embedded ICC profiles: the fuzzer's buffer read as one profile for every kind
// of decoded samples, and cut into APP2 segment payloads (each after a one-byte
// length) that are joined by their sequence numbers and read in turn.
#include <array>
#include <vector>

#include "fuzz_target.h"
#include "harness.h"
#include "icc_colour.h"
#include "icc_segments.h"

namespace {

constexpr std::array<imgcodec::IccSource, 5> kSources{imgcodec::IccSource::Grey, imgcodec::IccSource::Rgb,
                                                     imgcodec::IccSource::Cmyk, imgcodec::IccSource::CmykInverted,
                                                     imgcodec::IccSource::Cmyk16};

void ConvertThrough(std::span<const uint8_t> profile) {
    // Enough for 64 pixels of the widest source, four 16-bit samples.
    std::array<uint16_t, 64 * 4> samples{};
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>(i * 9973);
    std::array<uint8_t, 64 * 3> converted{};
    for (const auto source : kSources) {
        const imgcodec::IccTransform transform(profile, source);
        if (transform) transform.Convert(samples.data(), converted.data(), 64);
    }
}

std::vector<imgcodec::Input> Payloads(const uint8_t* data, size_t size) {
    std::vector<imgcodec::Input> payloads;
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        payloads.push_back({data + at + 1, length});
        at += 1 + length;
    }
    return payloads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConvertThrough({data, size});
    const std::vector<uint8_t> joined = imgcodec::AssembleIccProfile(Payloads(data, size));
    if (!joined.empty()) ConvertThrough(joined);
    return 0;
}
