/*
 * Turns the first frame of a data set's JPEG 2000 pixel data into native pixel data, in place.
 * DecodeFirstJ2kFrame reads the pixel attributes, fetches and decodes the frame against them, and
 * checks that the samples survive being stored in the described bits. Only then does it replace
 * the pixel data and, last, bring the attributes into line. One PixelDescription, read at the
 * start, serves all these steps, so they work from the attributes as they stood before any change.
 */
#include "j2k_pixel_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "encapsulated_frame.h"
#include "j2k_codestream.h"

namespace dicomio3 {
namespace {

const char* const kJ2kSyntaxes[] = {
    UID_JPEG2000LosslessOnlyTransferSyntax,
    UID_JPEG2000TransferSyntax,
    "1.2.840.10008.1.2.4.201",  // HTJ2K lossless
    "1.2.840.10008.1.2.4.202",  // HTJ2K lossless, RPCL progression
    "1.2.840.10008.1.2.4.203",  // HTJ2K
};

// The decoder undoes the code stream's colour transform, so these become RGB.
struct PhotometricAfterDecoding {
    const char* encoded;
    const char* decoded;
};
const PhotometricAfterDecoding kDecodedPhotometric[] = {{"YBR_ICT", "RGB"}, {"YBR_RCT", "RGB"}};

struct PixelDescription {
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 0;
    Uint16 bitsAllocated = 0;
    Uint16 bitsStored = 0;
    Uint16 representation = 0;
    Sint32 frames = 1;
};

bool ReadDescription(DcmDataset& dataset, PixelDescription& d, std::string& reason) {
    // Each row binds a tag to a field of d by reference, so the loop below fills d as it checks
    // that the attribute is there.
    const struct {
        DcmTagKey tag;
        Uint16& value;
    } required[] = {
        {DCM_Rows, d.rows},
        {DCM_Columns, d.columns},
        {DCM_SamplesPerPixel, d.samples},
        {DCM_BitsAllocated, d.bitsAllocated},
        {DCM_BitsStored, d.bitsStored},
        {DCM_PixelRepresentation, d.representation},
    };
    for (const auto& attribute : required)
        if (dataset.findAndGetUint16(attribute.tag, attribute.value).bad()) {
            reason = "the data set lacks " + std::string(DcmTag(attribute.tag).getTagName());
            return false;
        }
    // Number of Frames may be absent, so a failed read counts as a single frame and is no error.
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, d.frames).bad()) d.frames = 1;
    // One bit allocated becomes one bit stored in eight, which DCMTK reads like any other.
    if (d.bitsAllocated != 1 && d.bitsAllocated != 8 && d.bitsAllocated != 16) {
        reason = std::to_string(d.bitsAllocated) + " bits allocated";
        return false;
    }
    // At least one stored bit is needed for the shifts by bitsStored - 1 and for High Bit, which
    // is one less than Bits Stored.
    if (d.bitsStored == 0 || d.bitsStored > d.bitsAllocated || d.representation > 1) {
        reason = std::to_string(d.bitsStored) + " bits stored in " + std::to_string(d.bitsAllocated) +
                 " allocated, pixel representation " + std::to_string(d.representation);
        return false;
    }
    return true;
}

const char* Signedness(bool isSigned) { return isSigned ? "signed" : "unsigned"; }

// Samples are written as integers of the allocated width and read back through
// Bits Stored and Pixel Representation, as DCMTK reads native data: exact for
// every sample the stored bits hold in the data set's signedness. A code stream
// of exactly the stored precision but the other signedness is read as the
// stored bit patterns (encoders that write two's complement samples as unsigned
// ones, or the reverse). Anything else would change the samples, so it is refused.
std::string SampleMismatch(const J2kImage& image, const PixelDescription& d, size_t pixels) {
    // The limits start the wrong way round so that the first plane's samples replace both.
    int64_t low = std::numeric_limits<int64_t>::max();
    int64_t high = std::numeric_limits<int64_t>::min();
    for (uint32_t c = 0; c < d.samples; ++c) {
        const auto [min, max] = std::minmax_element(image.plane(c).samples, image.plane(c).samples + pixels);
        low = std::min<int64_t>(low, *min);
        high = std::max<int64_t>(high, *max);
    }
    const bool setSigned = d.representation == 1;
    // With 12 bits stored the range is -2048 to 2047 when signed and 0 to 4095 when unsigned.
    const int64_t setLow = setSigned ? -(int64_t{1} << (d.bitsStored - 1)) : 0;
    const int64_t setHigh = setSigned ? (int64_t{1} << (d.bitsStored - 1)) - 1 : (int64_t{1} << d.bitsStored) - 1;
    const J2kPlane first = image.plane(0);
    // The first test looks at the samples themselves, so a 16-bit stream whose values stay within
    // 0 to 4095 fits 12 unsigned bits. The second goes by the declared form: a 12-bit unsigned
    // 4095 in a signed 12-bit data set passes, to be read back as -1.
    if ((low >= setLow && high <= setHigh) || (first.precision == d.bitsStored && first.isSigned != setSigned))
        return {};
    return "the code stream's " + std::to_string(first.precision) + "-bit " + Signedness(first.isSigned) +
           " samples (" + std::to_string(low) + " to " + std::to_string(high) + ") do not fit " +
           std::to_string(d.bitsStored) + " bits stored, " + Signedness(setSigned);
}

// Gathers the decoder's separate planes into pixel order, all samples of a pixel side by side:
// with three samples, component 1 of pixel 2 lands at index 7. The output must have room for
// pixels * samples entries.
template <typename Sample>
void Interleave(const J2kImage& image, uint32_t samples, size_t pixels, Sample* out) {
    for (uint32_t c = 0; c < samples; ++c) {
        const int32_t* in = image.plane(c).samples;
        // Going through an unsigned type keeps the low bits of a negative sample: -1 is stored as
        // 0xffff in 16 bits and 0xff in 8, its two's complement pattern.
        for (size_t p = 0; p < pixels; ++p) out[p * samples + c] = static_cast<Sample>(static_cast<uint32_t>(in[p]));
    }
}

// Native pixel data of 8 or 16 bits per sample, padded to an even length.
std::unique_ptr<DcmPixelData> NativePixels(const J2kImage& image, uint32_t samples, size_t pixels, bool wide) {
    auto element = std::make_unique<DcmPixelData>(DCM_PixelData);
    const size_t count = pixels * samples;
    if (wide) {
        Uint16* words = nullptr;
        element->setVR(EVR_OW);
        if (element->createUint16Array(static_cast<Uint32>(count), words).bad() || !words) return nullptr;
        Interleave(image, samples, pixels, words);
    } else {
        Uint8* bytes = nullptr;
        element->setVR(EVR_OB);
        // A 3x3 image of three samples has 27 bytes and gets 28, the last set to zero below.
        // Sixteen-bit samples make an even length by themselves.
        const size_t even = count + count % 2;
        if (element->createUint8Array(static_cast<Uint32>(even), bytes).bad() || !bytes) return nullptr;
        Interleave(image, samples, pixels, bytes);
        std::memset(bytes + count, 0, even - count);
    }
    return element;
}

// Makes the attributes match what NativePixels wrote. One allocated bit becomes eight while Bits
// Stored stays 1, which puts High Bit at 0; 12 bits stored put it at 11.
bool DescribeNativeFrame(DcmDataset& dataset, const PixelDescription& d) {
    const Uint16 allocated = d.bitsAllocated == 1 ? 8 : d.bitsAllocated;
    if (dataset.putAndInsertUint16(DCM_BitsAllocated, allocated).bad() ||
        dataset.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(d.bitsStored - 1)).bad())
        return false;
    // Zero means samples interleaved by pixel, the order Interleave writes.
    if (d.samples > 1 && dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0).bad()) return false;
    // One frame is left, so an existing count is set to 1; a data set without the attribute does
    // not gain it.
    if (dataset.tagExists(DCM_NumberOfFrames) && dataset.putAndInsertString(DCM_NumberOfFrames, "1").bad())
        return false;
    OFString photometric;
    // A photometric interpretation that is missing or not in the table stays as it is.
    if (dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric).good())
        for (const auto& rename : kDecodedPhotometric)
            if (photometric == rename.encoded)
                return dataset.putAndInsertString(DCM_PhotometricInterpretation, rename.decoded).good();
    return true;
}

}  // namespace

bool IsJ2kTransferSyntax(const OFString& uid) {
    return std::any_of(std::begin(kJ2kSyntaxes), std::end(kJ2kSyntaxes),
                       [&](const char* syntax) { return uid == syntax; });
}

bool DecodeFirstJ2kFrame(DcmDataset& dataset, std::string& reason) {
    PixelDescription d;
    if (!ReadDescription(dataset, d, reason)) return false;
    const std::vector<uint8_t> frame = FirstEncapsulatedFrame(dataset, d.frames);
    if (frame.empty()) {
        reason = "no encapsulated frame";
        return false;
    }
    const bool wide = d.bitsAllocated == 16;
    // Columns are the width and come before rows here. One-bit data asks for one byte per sample,
    // like eight-bit data.
    const auto image = J2kImage::Decode(frame, {d.columns, d.rows, d.samples, wide ? 2u : 1u}, reason);
    if (!image) return false;
    const size_t pixels = size_t{d.columns} * d.rows;
    // An empty string means that the samples fit, so reason also serves as the result of the
    // check.
    if (reason = SampleMismatch(*image, d, pixels); !reason.empty()) return false;

    auto native = NativePixels(*image, d.samples, pixels, wide);
    // OFTrue lets the new element replace the encapsulated one. The pointer is released only after
    // the insert succeeds, so on failure the element is still freed here.
    if (!native || dataset.insert(native.get(), OFTrue).bad()) {
        reason = "the decoded frame could not be stored";
        return false;
    }
    native.release();  // the data set owns it now
    // Comes after the insert, so a frame that cannot be decoded or stored leaves these attributes
    // untouched.
    if (!DescribeNativeFrame(dataset, d)) {
        reason = "the data set could not be updated";
        return false;
    }
    return true;
}

}  // namespace dicomio3
