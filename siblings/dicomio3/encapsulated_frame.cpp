/*
 * Collects the compressed bytes of a data set's first frame into one vector.
 * FirstEncapsulatedFrame finds the fragment sequence behind the pixel data element, and FrameOf
 * then joins fragments from number 1 up to the one where the second frame starts. If that start
 * cannot be found in a multi-frame file, joining stops after the fragment that closes a code
 * stream. A failed lookup gives an empty vector, not an error.
 */
#include "encapsulated_frame.h"

#include <algorithm>
#include <span>

#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"

namespace dicomio3 {
namespace {

// An unreadable or zero-length fragment gives an empty span, which adds nothing to the frame. The
// span points into the item's own memory, so it must be used before the data set changes.
std::span<const uint8_t> Fragment(DcmPixelSequence& fragments, Uint32 index) {
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (fragments.getItem(item, index).bad() || !item || item->getLength() == 0 ||
        item->getUint8Array(bytes).bad() || !bytes)
        return {};
    return {bytes, item->getLength()};
}

// The end-of-stream marker, perhaps followed by the pad byte that keeps a fragment's length even.
bool EndsCodeStream(std::span<const uint8_t> fragment) {
    if (!fragment.empty() && fragment.back() == 0) fragment = fragment.first(fragment.size() - 1);
    return fragment.size() >= 2 && fragment[fragment.size() - 2] == 0xff && fragment.back() == 0xd9;
}

DcmPixelSequence* EncapsulatedFragments(DcmDataset& dataset) {
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || !element || element->ident() != EVR_PixelData)
        return nullptr;
    auto* pixels = static_cast<DcmPixelData*>(element);
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    // Asks for the form the pixel data was loaded in, since the sequence can only be fetched by
    // that key. Native pixel data has no such sequence and ends as null.
    pixels->getOriginalRepresentationKey(syntax, parameter);
    DcmPixelSequence* fragments = nullptr;
    if (pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).bad()) return nullptr;
    return fragments;
}

std::vector<uint8_t> FrameOf(DcmPixelSequence& fragments, Sint32 frames) {
    // Fragment 0 is the offset table; the first frame starts right after it.
    const Uint32 count = static_cast<Uint32>(fragments.card());
    Uint32 next = 0;
    // Frames count from 0 here, so 1 asks where the second frame starts. If that is fragment 3,
    // the loop joins fragments 1 and 2. A single-frame file skips the question and takes every
    // fragment.
    const bool located = frames > 1 && DcmCodec::determineStartFragment(1, frames, &fragments, next).good();
    const bool untilEnd = frames > 1 && !located;
    const Uint32 end = located ? std::min(next, count) : count;
    std::vector<uint8_t> frame;
    for (Uint32 index = 1; index < end; ++index) {
        const std::span<const uint8_t> fragment = Fragment(fragments, index);
        frame.insert(frame.end(), fragment.begin(), fragment.end());
        if (untilEnd && EndsCodeStream(fragment)) break;
    }
    return frame;
}

}  // namespace

std::vector<uint8_t> FirstEncapsulatedFrame(DcmDataset& dataset, Sint32 frames) {
    DcmPixelSequence* fragments = EncapsulatedFragments(dataset);
    return fragments ? FrameOf(*fragments, frames) : std::vector<uint8_t>();
}

}  // namespace dicomio3
