// Decodes every JPEG, TIFF, BMP, ICO, GIF, WMF, PNG, WebP, HEIF and AVIF input of the shared corpus
// through CodecImage and compares it with its reference decode. Valid pictures
// must decode and match, and their names must classify as a codec kind, so that
// the module opens them; odd ones may fail, but must match when they decode;
// invalid and crash files only have to come back without a crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "codec_output.h"
#include "compare_rules.h"
#include "corpus_differences.h"
#include "corpus_manifest.h"
#include "metafile_differences.h"
#include "imageio3/file_kinds.h"
#include "png_io.h"
#include "rgb_picture.h"
#include "test_support.h"

namespace corpustest {
namespace {

using testsupport::CodecOutput;
using testsupport::CorpusEntry;
using testsupport::ExpectedDifference;
using testsupport::RgbPicture;

// These names select the manifest entries and also become the test name suffixes, so they have to
// stay letters and digits.
constexpr std::array<std::string_view, 10> kFormats{"jpeg", "tiff", "bmp", "ico",  "gif",
                                                    "wmf",  "png",  "webp", "heif", "avif"};

// Reasons shared by several rows of the table below. They are for the reader: the checks use a
// row's path, alternative and tolerance, not this text.
constexpr std::string_view kOutsideFrame =
    "screen outside the first frame shows the background colour (white without one); Pillow shows colour 0";
constexpr std::string_view kUnreadable = "Pillow cannot read it; its suite's own rendering is the reference";
constexpr std::string_view kRounding = "Pillow cannot read it; its suite scales wide channels with other rounding";

// Pictures this codec decodes differently from the reference decoder, on purpose,
// or that the reference decoder cannot read.
constexpr ExpectedDifference kExpectedDifferences[] = {
    {"corpus/bmp/bmpsuite/g/pal4rle.bmp", "Pillow 9.4 mis-decodes RLE4", "corpus/bmp/bmpsuite/html/pal4.png"},
    {"corpus/bmp/bmpsuite/q/pal4rlecut.bmp", "pixels a cut RLE stream never reaches are index 0",
     "corpus/bmp/bmpsuite/html/pal4rlecut-0.png"},
    {"corpus/bmp/bmpsuite/q/pal4rletrns.bmp", "pixels an RLE delta skips are index 0",
     "corpus/bmp/bmpsuite/html/pal4rletrns-0.png"},
    {"corpus/bmp/bmpsuite/q/pal8rletrns.bmp", "pixels an RLE delta skips are index 0",
     "corpus/bmp/bmpsuite/html/pal8rletrns-0.png"},
    {"corpus/bmp/bmpsuite/g/rgb32bf.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgb24.png"},
    {"corpus/bmp/bmpsuite/q/pal2.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/pal2.png"},
    {"corpus/bmp/bmpsuite/q/pal8os2v2-16.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/pal8.png"},
    {"corpus/bmp/bmpsuite/q/pal8oversizepal.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/pal8.png"},
    {"corpus/bmp/bmpsuite/q/rgb16-231.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgb16-231.png"},
    {"corpus/bmp/bmpsuite/q/rgb24png.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgb24.png"},
    {"corpus/bmp/bmpsuite/q/rgb32h52.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgb24.png"},
    {"corpus/bmp/bmpsuite/q/rgba16-4444.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgba16-4444.png"},
    {"corpus/bmp/bmpsuite/q/rgba32.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgba32.png"},
    {"corpus/bmp/bmpsuite/q/rgba32abf.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgba32.png"},
    {"corpus/bmp/bmpsuite/q/rgba32h56.bmp", kUnreadable, "corpus/bmp/bmpsuite/html/rgba32.png"},
    {"corpus/bmp/bmpsuite/q/rgb32-111110.bmp", kRounding, "corpus/bmp/bmpsuite/html/rgb24.png", 1},
    {"corpus/bmp/bmpsuite/q/rgba16-1924.bmp", kRounding, "corpus/bmp/bmpsuite/html/rgba16-1924.png", 1},
    {"corpus/bmp/bmpsuite/q/rgba32-61754.bmp", kRounding, "corpus/bmp/bmpsuite/html/rgba32-61754.png", 1},
    {"corpus/bmp/image-rs/V3_A1_R5_G5_B5.bmp", kUnreadable, "corpus/bmp/image-rs/V3_A1_R5_G5_B5.bmp.png"},
    {"corpus/bmp/image-rs/V3_A1_R5_G5_B5_Top_Down.bmp", kUnreadable,
     "corpus/bmp/image-rs/V3_A1_R5_G5_B5_Top_Down.bmp.png"},
    {"corpus/bmp/image-rs/V3_A4_R4_G4_B4.bmp", kUnreadable, "corpus/bmp/image-rs/V3_A4_R4_G4_B4.bmp.png"},
    {"corpus/bmp/image-rs/V3_A4_R4_G4_B4_Top_Down.bmp", kUnreadable,
     "corpus/bmp/image-rs/V3_A4_R4_G4_B4_Top_Down.bmp.png"},
    {"corpus/bmp/image-rs/V3_R5_G6_B5.bmp", kUnreadable, "corpus/bmp/image-rs/V3_R5_G6_B5.bmp.png"},
    {"corpus/bmp/image-rs/V3_R5_G6_B5_Top_Down.bmp", kUnreadable, "corpus/bmp/image-rs/V3_R5_G6_B5_Top_Down.bmp.png"},
    {"corpus/bmp/image-rs/V3_X4_R4_G4_B4.bmp", kUnreadable, "corpus/bmp/image-rs/V3_X4_R4_G4_B4.bmp.png"},
    {"corpus/bmp/image-rs/V3_X4_R4_G4_B4_Top_Down.bmp", kUnreadable,
     "corpus/bmp/image-rs/V3_X4_R4_G4_B4_Top_Down.bmp.png"},
    {"corpus/bmp/image-rs/V3_X8_R8_G8_B8.bmp", kUnreadable, "corpus/bmp/image-rs/V3_X8_R8_G8_B8.bmp.png"},
    {"corpus/bmp/image-rs/V3_X8_R8_G8_B8_Top_Down.bmp", kUnreadable,
     "corpus/bmp/image-rs/V3_X8_R8_G8_B8_Top_Down.bmp.png"},
    {"corpus/bmp/bmpsuite/q/rgb24prof2.bmp",
     "its profile exchanges red and green; Pillow shows the stored values, its suite the picture the profile means",
     "corpus/bmp/bmpsuite/html/rgb24.png", 12},
    {"corpus/ico/image-rs/two-entry-order-test.ico", "of two equal entries Pillow takes the last, we the first",
     "corpus/ico/image-rs/two-entry-order-test.ico.png"},
    {"corpus/ico/rust-ico/litexl.ico", "two entries claim 256 pixels; we take the first, a 512 x 512 PNG",
     "corpus/ico/rust-ico/litexl512x512.png"},
    {"corpus/ico/pillow/mask_1.cur", "Pillow ignores a cursor's AND mask; masked pixels are white here"},
    {"corpus/ico/pillow/mask_L.cur", "Pillow ignores a cursor's AND mask; masked pixels are white here"},
    {"corpus/gif/gdk-pixbuf/gif-test-suite/high-color.gif", kOutsideFrame},
    {"corpus/gif/gdk-pixbuf/gif-test-suite/image-inside-bg.gif", kOutsideFrame},
    {"corpus/gif/gdk-pixbuf/gif-test-suite/image-outside-bg.gif", kOutsideFrame},
    {"corpus/gif/gdk-pixbuf/gif-test-suite/image-overlap-bg.gif", kOutsideFrame},
    {"corpus/gif/gdk-pixbuf/gif-test-suite/images-combine.gif", kOutsideFrame},
    {"corpus/gif/image-rs/anim/issue_1455_undersized.gif", kOutsideFrame},
    {"corpus/gif/wuffs/artificial-gif/background-color.gif", kOutsideFrame},
};

// Odd pictures that must decode all the same: the libtiff depth series.
constexpr std::string_view kMustDecode[] = {"corpus/tiff/image-tiff/libtiffpic/depth/"};

// Tells whether a failed decode is a problem. Valid files qualify by category, others by lying
// under a listed folder; the prefixes end in a slash so that a folder with a longer name does not
// match.
bool MustDecode(const CorpusEntry& entry) {
    if (entry.category == "valid") return true;
    return std::any_of(std::begin(kMustDecode), std::end(kMustDecode),
                       [&](std::string_view folder) { return entry.path.starts_with(folder); });
}

// Finds a row by its exact path, or returns null. The pointer leads into the table itself, so the
// table has to outlive its use.
const ExpectedDifference* FindIn(std::span<const ExpectedDifference> differences, std::string_view path) {
    for (const auto& difference : differences)
        if (difference.path == path) return &difference;
    return nullptr;
}

// Asks the tables one after another and takes the first hit, so a path listed in two of them is
// governed by the earlier one. A null result means the picture has to match its reference without
// allowance.
const ExpectedDifference* FindExpectedDifference(std::string_view path) {
    if (const auto* difference = FindIn(kExpectedDifferences, path)) return difference;
    if (const auto* metafile = FindIn(MetafileDifferences(), path)) return metafile;
    if (const auto* profile = testsupport::FindProfileDifference(path)) return profile;
    return testsupport::FindTiffDifference(path);
}

// Counts for one category. Each file is either decoded or failed. A decoded one then lands in at
// most one of matched, differing, expected and unreferenced, or in none of them when its rows or
// its reference cannot be used. The unnamed count runs beside these and overlaps them.
struct Tally {
    int files = 0, decoded = 0, failed = 0, matched = 0, differing = 0, expected = 0, unreferenced = 0, unnamed = 0;
};

bool IsCodecKind(imageio3::FileKind kind) {
    using imageio3::FileKind;
    constexpr FileKind kCodecKinds[] = {FileKind::Tiff, FileKind::Jpeg, FileKind::Bmp,  FileKind::Ico,
                                        FileKind::Gif,  FileKind::Wmf,  FileKind::Png,  FileKind::Webp,
                                        FileKind::Heif, FileKind::Avif};
    return std::find(std::begin(kCodecKinds), std::end(kCodecKinds), kind) != std::end(kCodecKinds);
}

// Runs the files of one format and gathers what went wrong instead of stopping at the first fault.
// Check is called once per entry and adds to the category's tally and to the problem list; Print
// and problems() are meant for afterwards, when the test reports the counts and fails if the list
// is not empty.
class CorpusRun {
public:
    explicit CorpusRun(std::string format) : format_(std::move(format)) {}

    // Takes one file through decoding, the header check, the name check and the comparison,
    // returning as soon as a later step has nothing to work on. Mismatches are problems for valid
    // and odd files alone, but a header that disagrees, rows that form no DIB or an unreadable
    // reference are reported for invalid and crash files as well.
    void Check(const CorpusEntry& entry) {
        // The first file of a category creates its tally, with zero counts.
        Tally& tally = tallies_[entry.category];
        ++tally.files;
        const auto path = entry.file();
        // Bottom row first, the order in which the module asks for the rows.
        const auto output = testsupport::DecodeFile(path, testsupport::RowOrder::BottomFirst);
        const ExpectedDifference* expected = FindExpectedDifference(entry.path);
        // Invalid and crash files may decode to anything; their differences are counted but not
        // reported.
        const bool judged = entry.category == "valid" || entry.category == "odd";
        CheckHeaderAgrees(entry, path, output);
        if (!output) {
            ++tally.failed;
            // A listed difference also excuses a file that does not decode at all, so such a row
            // hides a failure here.
            if (MustDecode(entry) && !expected) Problem(entry, "does not decode");
            return;
        }
        ++tally.decoded;
        // Checks that the module would open the file by its name. An odd, invalid or crash file
        // with another name is merely counted.
        if (!IsCodecKind(imageio3::KindOfFileName(path.string()))) {
            ++tally.unnamed;
            if (entry.category == "valid" && !expected) Problem(entry, "decodes, but its name does not open");
        }
        // A row without an alternative just excuses the mismatch; one with an alternative names a
        // second image that the picture has to match instead.
        const bool alternative = expected && !expected->alternative.empty();
        const testsupport::CorpusReference* reference = entry.reference();
        if (!reference && !alternative) {
            ++tally.unreferenced;
            return;
        }
        const auto picture = testsupport::ToRgb(*output);
        if (!picture) return Problem(entry, "the codec's rows do not form a DIB");
        // Done before the ordinary comparison and whatever its outcome, so a listed picture is
        // still held to a known result.
        if (alternative) CheckAlternative(entry, *picture, *expected);
        // The alternative was the sole reference, so the file counts as an expected difference and
        // is finished.
        if (!reference) {
            ++tally.expected;
            return;
        }
        const auto referenceImage = testsupport::ReadPng(reference->png);
        if (!referenceImage) return Problem(entry, "reference unreadable");
        const std::string difference = testsupport::CompareWithReference(*picture, *referenceImage, *reference);
        if (expected) {
            ++tally.expected;
            // Keeps the lists honest: once a listed picture matches its ordinary reference, the
            // row has to go, or it would hide a later regression.
            if (difference.empty() && judged) Problem(entry, "listed as an expected difference but matches");
            // The plain comparison was bound to differ where the reference lacks alpha, so the
            // rest of the picture is compared separately.
            if (expected->referenceLacksAlpha) CheckWhereOpaque(entry, *picture, *referenceImage, *reference);
        } else if (difference.empty()) {
            ++tally.matched;
        } else {
            ++tally.differing;
            // The rule's name goes in front, since the same difference can pass under one rule and
            // fail under another.
            if (judged) Problem(entry, reference->compare + ": " + difference);
        }
    }

    // Prints one line per category, in alphabetical order because the tallies are in a map, then
    // the problems in the order they were found.
    void Print() const {
        for (const auto& [category, t] : tallies_)
            std::printf("%-5s %-8s files %4d  decoded %4d  failed %4d  matched %4d  differ %3d  expected %2d  no-ref %3d"
                        "  unnamed %3d\n",
                        format_.c_str(), category.c_str(), t.files, t.decoded, t.failed, t.matched, t.differing,
                        t.expected, t.unreferenced, t.unnamed);
        for (const auto& problem : problems_) std::printf("  %s\n", problem.c_str());
    }

    const std::vector<std::string>& problems() const { return problems_; }

private:
    // Holds the picture to the image named in the table, whose path is relative to the shared
    // folder. The row's own tolerance applies, for example 1 for the rows with other rounding and
    // 12 for the picture with the exchanged profile.
    void CheckAlternative(const CorpusEntry& entry, const RgbPicture& picture, const ExpectedDifference& expected) {
        const auto reference = testsupport::ReadPng(testsupport::SharedDir() / expected.alternative);
        if (!reference) return Problem(entry, "alternative reference unreadable");
        const std::string difference = testsupport::CompareWithin(picture, *reference, expected.tolerance);
        if (!difference.empty()) Problem(entry, "against " + std::string(expected.alternative) + ": " + difference);
    }

    // Repeats the comparison under the reference's own rule against a copy of the image that takes
    // its transparency from the decoded picture, so that pixels we decode as transparent do not
    // count as differences.
    void CheckWhereOpaque(const CorpusEntry& entry, const RgbPicture& picture, const testsupport::PngImage& image,
                          const testsupport::CorpusReference& reference) {
        const auto marked = testsupport::WithTransparencyOf(image, picture);
        const std::string difference = testsupport::CompareWithReference(picture, marked, reference);
        if (!difference.empty()) Problem(entry, "where not transparent, " + reference.compare + ": " + difference);
    }

    // The module sizes its raster from the header read before the full decode.
    void CheckHeaderAgrees(const CorpusEntry& entry, const std::filesystem::path& path,
                           const std::optional<CodecOutput>& output) {
        // Without a full decode there is nothing to compare with, and a header that reads well in
        // a broken file is no fault.
        if (!output) return;
        const auto header = testsupport::DecodeHeader(path);
        if (!header) return Problem(entry, "decodes, but its header read fails");
        const auto& full = output->info.bmiHeader;
        // Heights are compared without their sign, which in a DIB tells the row order and not the
        // size. The depth counts as well, because the bytes in a row depend on it.
        if (header->biWidth != full.biWidth || std::abs(header->biHeight) != std::abs(full.biHeight) ||
            header->biBitCount != full.biBitCount)
            Problem(entry, "header read differs from the decoded header");
    }

    // Records the fault and lets the run go on. It returns void, so callers can write "return
    // Problem(...)" to report and leave in one statement.
    void Problem(const CorpusEntry& entry, const std::string& what) {
        problems_.push_back(entry.category + " " + entry.path + ": " + what);
    }

    std::string format_;
    std::map<std::string, Tally> tallies_;
    std::vector<std::string> problems_;
};

// One test per format, so a fault in one format leaves the results of the others standing.
class CorpusFormat : public testing::TestWithParam<std::string_view> {};

TEST_P(CorpusFormat, DecodesAndMatchesReferences) {
    const std::string format(GetParam());
    CorpusRun run(format);
    int files = 0;
    // Reference images listed in the manifest are there to compare with, not to be decoded as
    // inputs, so they are neither checked nor counted.
    for (const auto& entry : testsupport::CorpusEntries(format))
        if (!entry.isReferenceFile()) run.Check(entry), ++files;
    // Printed before the assertions, because a failing ASSERT leaves the test at once and the
    // message below refers to this listing.
    run.Print();
    // Without this a missing manifest or a misspelt format would pass with nothing checked.
    ASSERT_GT(files, 0) << "no " << format << " inputs in the corpus manifest";
    EXPECT_TRUE(run.problems().empty()) << run.problems().size() << " problems, listed above";
}

// Names the tests after the format, such as ".../jpeg", where the default would be a running
// number.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<std::string_view>& param) { return std::string(param.param); });

}  // namespace
}  // namespace corpustest
