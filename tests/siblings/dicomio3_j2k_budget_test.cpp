// JPEG 2000 frames judged from their own headers before OpenJPEG reads them:
// what contradicts the data set, claims more tiles or packets than its bytes
// hold, would cost more memory than the described picture warrants, or holds a
// marker code among its packets is refused with the reason; a sound frame goes
// through and decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "j2k_budget.h"
#include "j2k_codestream.h"
#include "j2k_container.h"
#include "j2k_stream_builder.h"

namespace testsupport {
namespace {

using dicomio3::J2kGeometry;

// The empty string means the frame was accepted. When the headers can't be read, LayoutOf yields
// nothing and its reason is returned; otherwise the answer is J2kFrameRefusal's, so tests compare
// one string for both stages.
std::string Refusal(const std::vector<uint8_t>& frame, const J2kGeometry& expected) {
    std::string reason;
    const auto layout = dicomio3::LayoutOf(frame, reason);
    return layout ? dicomio3::J2kFrameRefusal(*layout, expected) : reason;
}

// A JP2 file around a code stream of `expected`'s picture, with a palette of
// `columns` columns when not 0.
std::vector<uint8_t> Jp2(const std::vector<uint8_t>& codeStream, const J2kGeometry& expected, uint8_t columns,
                         bool withCodeStreamBox = true) {
    std::vector<uint8_t> file = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    const auto put32 = [](std::vector<uint8_t>& out, uint32_t value) {
        out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    };
    // A box's length counts its own eight bytes of length and type: the 14 bytes of ihdr content
    // below are written with length 22.
    const auto box = [&put32](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& content) {
        put32(out, static_cast<uint32_t>(content.size() + 8));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), content.begin(), content.end());
    };
    box(file, "ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    std::vector<uint8_t> ihdr;
    // JP2 stores height before width, the reverse of J2kGeometry's order.
    put32(ihdr, expected.height);
    put32(ihdr, expected.width);
    ihdr.insert(ihdr.end(), {0, uint8_t(expected.components), 7, 7, 0, 0});
    std::vector<uint8_t> header;
    box(header, "ihdr", ihdr);
    box(header, "colr", {1, 0, 0, 0, 0, 0, uint8_t(expected.components == 3 ? 16 : 17)});
    // One entry and the column count are declared, and the box ends there, with neither column
    // depths nor entries.
    if (columns) box(header, "pclr", {0, 1, columns});
    box(file, "jp2h", header);
    if (withCodeStreamBox) box(file, "jp2c", codeStream);
    return file;
}

// 256 x 1024 samples of 2 bytes are 512 KiB; sixteen times that plus 32 MiB gives the 40 MiB named
// in the palette case.
constexpr J2kGeometry k256x1024{256, 1024, 1, 2};

struct Case {
    const char* name;
    std::vector<uint8_t> frame;
    J2kGeometry expected;
    // Must not be empty: an empty fragment would be found in any string, even that of an accepted
    // frame.
    const char* reason;  // a part of the refusal
};

std::vector<Case> Refused() {
    const SizFields picture{256, 1024};
    const std::vector<uint8_t> sound = CodeStream::Simple(picture);
    // Main header fine, the one tile-part header asking for 4 x 4 code-blocks.
    CodFields small;
    small.blockWidth = small.blockHeight = 2;
    const SizFields big{4096, 4096};
    CodeStream tileLevel;
    // 0xff52 is COD, which in a tile-part header overrides the main header's for that tile. The
    // main header alone therefore shows nothing of the small code-blocks.
    tileLevel.Soc().Siz(big).Cod({}).Qcd().TilePart(0, MarkerSegment(0xff52, CodBody(small)), 6).Eoc();
    std::vector<uint8_t> cut = sound;
    // An EOC marker takes two bytes, so cutting five also shortens the last tile-part, whose
    // stated length then points beyond the data.
    cut.resize(cut.size() - 5);
    CodeStream gap;
    // Tiles of 32 x 64 split the 64 x 64 picture in two. Tile 0 is written here and tile 1 apart,
    // so that one stray byte can go between them; either tile-part is whole in itself.
    gap.Soc().Siz({64, 64, 1, 32, 64}).Cod({}).Qcd().TilePart(0, {}, 6);
    std::vector<uint8_t> gapped = gap.bytes();
    gapped.push_back(0);
    CodeStream tail;
    tail.TilePart(1, {}, 6).Eoc();
    gapped.insert(gapped.end(), tail.bytes().begin(), tail.bytes().end());
    std::vector<uint8_t> marked = sound;
    const uint8_t sod[] = {0xff, 0x93};
    // Steps past the SOD marker to the first packet byte. In packet data a 0xff is never followed
    // by a byte above 0x8f, so the 0xff 0xa0 written there can't be coded data.
    const auto data = std::search(marked.begin(), marked.end(), std::begin(sod), std::end(sod)) + 2;
    data[0] = 0xff;
    data[1] = 0xa0;
    CodeStream manyTiles;
    // Tiles of 4 x 2 make 64 x 512 = 32768 of them, while the stream carries a tile-part for tile
    // 0 only.
    manyTiles.Soc().Siz({256, 1024, 1, 4, 2}).Cod({}).Qcd().TilePart(0, {}, 6).Eoc();
    CodeStream unknown;
    // The unknown segment's content spells the COD marker, so a reader that searched for marker
    // bytes, rather than stepping over segments by length, would take it for one.
    unknown.Soc().Siz(picture).Segment(0xff65, {0xff, 0x52}).Cod({}).Qcd().TilePart(0, {}, 6).Eoc();
    CodeStream transform;
    transform.Soc().Siz(picture).Segment(0xff74, {0, 0, 0}).Cod({}).Qcd().TilePart(0, {}, 6).Eoc();

    // Each frame is paired with the geometry it is judged against. For the code-block cases, 4096
    // x 4096 samples of one byte are 16 MiB, and sixteen times that plus 32 MiB is the 288 MiB in
    // the text.
    return {
        {"other columns than the data set", sound, {255, 1024, 1, 2}, "holds 256x1024, 1 component(s), the data set describes 255x1024"},
        {"a subsampled component", CodeStream::Simple({256, 1024, 3, 0, 0, 8, 2}), {256, 1024, 3, 1}, "component 2 is subsampled"},
        {"more tiles than its bytes hold", manyTiles.bytes(), k256x1024, "32768 tiles take more than"},
        {"more packets than its bytes hold", CodeStream::Simple(picture, {5, 65535, 6, 6, std::vector<uint8_t>(6, 0x11)}),
         k256x1024, "packets take more than"},
        {"code-blocks beyond the budget", CodeStream::Simple(big, small), {4096, 4096, 1, 1},
         "more than the 288 MiB its picture allows"},
        {"code-blocks beyond the budget, asked for in a tile-part header", tileLevel.bytes(), {4096, 4096, 1, 1},
         "more than the 288 MiB its picture allows"},
        {"a palette of many columns", Jp2(sound, k256x1024, 255), k256x1024, "more than the 40 MiB its picture allows"},
        {"a JP2 file without a code stream", Jp2(sound, k256x1024, 0, false), k256x1024, "lead to no code stream"},
        {"a tile-part past the end", cut, k256x1024, "runs past the end"},
        {"a byte between tile-parts", gapped, {64, 64, 1, 2}, "no tile-part starts at"},
        {"an unknown main header marker", unknown.bytes(), k256x1024, "0xff65 has no place in a main header"},
        {"a multiple component transform", transform.bytes(), k256x1024, "multiple component transform"},
        {"a marker code among the packets", marked, k256x1024, "packets hold marker code 0xffa0"},
    };
}

TEST(DicomJpeg2000Budget, FramesAreRefusedFromTheirHeadersWithTheReason) {
    for (const Case& c : Refused()) {
        SCOPED_TRACE(c.name);
        const std::string reason = Refusal(c.frame, c.expected);
        // An accepted frame fails here too, since its empty reason contains no fragment.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(DicomJpeg2000Budget, ASoundFrameOfManyTilesDecodes) {
    const J2kGeometry expected{256, 64, 3, 1};
    // Tiles of 32 x 32 cut the picture into 8 x 2 = 16.
    const std::vector<uint8_t> frame = CodeStream::Simple({256, 64, 3, 32, 32});
    // The bare code stream and the same stream inside a JP2 file without a palette must both pass.
    for (const auto& bytes : {frame, Jp2(frame, expected, 0)}) {
        EXPECT_EQ(Refusal(bytes, expected), "");
        std::string reason;
        const auto image = dicomio3::J2kImage::Decode(bytes, expected, reason);
        ASSERT_TRUE(image) << reason;
        // Plane 2 is the last of three, so reading it shows that the third component was decoded
        // too.
        EXPECT_EQ(image->plane(2).precision, 8u);
    }
}

TEST(DicomJpeg2000Budget, TheBudgetIsSixteenTimesThePictureAndAnAllowance) {
    // 8 MiB + 32 MiB = 41943040 bytes here; the three-component picture below comes to 14745600 +
    // 33554432 = 48300032.
    EXPECT_EQ(dicomio3::J2kDecodeBudget({512, 512, 1, 2}), 16u * 512 * 512 * 2 + (32u << 20));
    EXPECT_EQ(dicomio3::J2kDecodeBudget({640, 480, 3, 1}), 16u * 640 * 480 * 3 + (32u << 20));
}

}  // namespace
}  // namespace testsupport
