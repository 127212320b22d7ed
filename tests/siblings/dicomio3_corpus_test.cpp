// Every DICOM file of the corpus through the real dicomio3: sizes, pixels against
// the reference decodes, clean refusals, and not a word from DCMTK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>

#include "compare_rules.h"
#include "corpus_manifest.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "png_io.h"
#include "rgb_picture.h"
#include "stderr_capture.h"
#include "test_support.h"

namespace testsupport {
namespace {

constexpr char kPrefix[] = "corpus/dicom/";

enum class Outcome { Decodes, Refused };

// `why` is shown only when a listed file turns out to have a reference after all; otherwise it
// explains the entry to the reader.
struct Expectation {
    Outcome outcome;
    const char* why;
    const char* sameAs = nullptr;  // a file below corpus/dicom/ that must decode to the same pixels
};

constexpr char kJpeg2000[] = "JPEG 2000: held against another reader's decode in dicomio3_j2k_test";
constexpr char kJpegLsOnly[] = "JPEG-LS: the reference tool registers no JPEG-LS decoder";

// Files without a reference decode. Every other file must match its reference.
const std::map<std::string, Expectation> kWithoutReference = {
    {"pydicom-data/JLSL_16_15_1_1F.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom-data/JLSL_RGB_ILV0.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom-data/emri_small_jpeg_ls_lossless.dcm",
     {Outcome::Decodes, kJpegLsOnly, "pydicom-data/emri_small.dcm"}},
    {"pydicom/JPEGLSNearLossless_08.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom/JPEGLSNearLossless_16.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom/SC_rgb_jls_lossy_line.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom/SC_rgb_jls_lossy_sample.dcm", {Outcome::Decodes, kJpegLsOnly}},
    {"pydicom-data/JLSL_08_07_0_1F.dcm",
     {Outcome::Refused, "DCMTK's JPEG-LS decoder refuses 7 bits stored in 8 allocated"}},
    {"pydicom-data/693_J2KR.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/HTJ2K_08_RGB.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/MR2_J2KI.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/RG3_J2KI.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/US1_J2KI.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/liver_j2k.dcm", {Outcome::Decodes, kJpeg2000, "pydicom-data/liver.dcm"}},
    {"pydicom-data/liver_nonbyte_aligned_j2k.dcm",
     {Outcome::Decodes, kJpeg2000, "pydicom-data/liver_nonbyte_aligned.dcm"}},
    {"pydicom/693_J2KI.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom/GDCMJ2K_TextGBR.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom/J2K_pixelrep_mismatch.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom/JPEG2000.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom/SC_rgb_gdcm_KY.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom/examples_jpeg2k.dcm", {Outcome::Decodes, kJpeg2000}},
    {"pydicom-data/SC_rgb_32bit.dcm", {Outcome::Refused, "DCMTK renders no 32-bit colour samples"}},
    {"pydicom-data/gdcm-US-ALOKA-16.dcm", {Outcome::Refused, "DCMTK has no segmented palettes"}},
    {"pydicom-data/liver_deflate.dcm",
     {Outcome::Refused, "Deflated Image Frame Compression is unknown to DCMTK 3.6"}},
    {"pydicom-data/liver_nonbyte_aligned_deflate.dcm",
     {Outcome::Refused, "Deflated Image Frame Compression is unknown to DCMTK 3.6"}},
    {"pydicom-data/liver_rle.dcm", {Outcome::Refused, "DCMTK's RLE decoder cannot unpack this 1-bit frame"}},
    {"pydicom-data/parametric_map_float.dcm", {Outcome::Refused, "float pixel data, no Pixel Data element"}},
    {"pydicom/ExplVR_LitEndNoMeta.dcm", {Outcome::Refused, "RT plan: no picture"}},
    {"pydicom/SC_rgb_jpeg.dcm",
     {Outcome::Refused, "data set encoded implicit VR while the meta header names JPEG Baseline; "
                        "DCMTK stops parsing"}},
};

// "WxH" as the manifest's notes give the size.
bool NotedSize(const std::string& notes, int& width, int& height) {
    // The comma is part of the pattern, so "512x256," counts but a bare "512x256" does not. The
    // first match in the notes is taken.
    static const std::regex kSize(R"((\d+)x(\d+),)");
    std::smatch match;
    // The outputs stay untouched here; Judge reports a missing size in the same way as a wrong
    // one.
    if (!std::regex_search(notes, match, kSize)) return false;
    width = std::stoi(match[1]);
    height = std::stoi(match[2]);
    return true;
}

// The header GetDicomInfo reports and the row layout GetPixelData fills.
std::string CheckLayout(const DecodedPicture& picture) {
    const BITMAPINFOHEADER& h = picture.header;
    // Sides of zero or less are turned away first, because the arithmetic below converts them to
    // size_t, where a negative value would become huge.
    if (h.biSize != 40 || h.biPlanes != 1 || h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight <= 0)
        return "unexpected BITMAPINFOHEADER";
    // At width 5 a row has 15 colour bytes and is rounded up to 16, so a height of 4 needs 64
    // bytes.
    if (picture.pixelDataSize != picture.rowBytes() * static_cast<size_t>(picture.height))
        return "GetPixelDataSize is not ((w*3+3)/4)*4*h";
    // Padding starts after the colour bytes: at width 5 only byte 15 of each row is padding.
    // DicomClient::Pixels fills its buffer with a non-zero value beforehand, so padding that the
    // component skipped is caught as well.
    const size_t used = static_cast<size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        for (size_t x = used; x < picture.rowBytes(); ++x)
            if (picture.rows[y * picture.rowBytes() + x] != 0) return "row padding not zero";
    return {};
}

// Each file ends in exactly one of matched, unreferenced, refused or unexpected, so these four add
// up to `files`. `decoded` is counted apart from them and includes files that opened but then
// failed a check.
struct Tally {
    int files = 0;
    int decoded = 0;
    int matched = 0;
    int unreferenced = 0;  // decoded, no reference: size (and any stated twin) checked
    int refused = 0;
    int unexpected = 0;
};

// Judges one file; returns what was wrong, empty when it behaved as expected.
std::string Judge(const CorpusEntry& entry, Tally& tally) {
    // sizeof counts the terminating null, hence the - 1. What remains is the path below
    // corpus/dicom/, the form used for the keys of kWithoutReference.
    const std::string name = entry.path.substr(sizeof kPrefix - 1);
    // Decoding comes before any expectation is looked up, so files that must be refused go through
    // the component too.
    const auto picture = DecodeDicom(entry.file());
    if (picture) ++tally.decoded;
    const bool mustFail = entry.category == "invalid" || entry.category == "crash";
    const CorpusReference* ref = entry.reference();
    const bool hasReference = ref != nullptr;
    const auto expected = kWithoutReference.find(name);

    // The category weighs most: an invalid or crash file must be refused even if it has a
    // reference. For the others a reference outweighs the list, and a listed refusal counts only
    // without one.
    if (mustFail || (!hasReference && expected != kWithoutReference.end() &&
                     expected->second.outcome == Outcome::Refused)) {
        if (picture) return "opened, but should have been refused";
        ++tally.refused;
        return {};
    }
    if (!picture) return "OpenDicom failed";
    // The layout is checked before any comparison, since the steps below rely on the header and
    // the row size agreeing with the buffer.
    if (std::string layout = CheckLayout(*picture); !layout.empty()) return layout;

    if (hasReference) {
        // Compared before the pixels, so a wrong size is reported with both sizes.
        if (picture->width != ref->width || picture->height != ref->height)
            return "size " + std::to_string(picture->width) + "x" + std::to_string(picture->height) +
                   ", reference " + std::to_string(ref->width) + "x" + std::to_string(ref->height);
        const auto png = ReadPng(ref->png);
        if (!png) return "reference unreadable";
        BITMAPINFO info{};
        info.bmiHeader = picture->header;
        // A positive biHeight normally means that a DIB's bottom row comes first. The component
        // reports a positive height but delivers the top row first, so the order has to be stated.
        const auto rgb = ToRgb(info, picture->rows, {}, RowOrder::TopFirst);
        if (!rgb) return "rows do not form a DIB";
        // The comparison rule comes from the reference's own entry; an empty verdict means that
        // the pictures agree under it.
        if (std::string verdict = CompareByRule(*rgb, *png, ref->compare); !verdict.empty())
            return verdict;
        ++tally.matched;
        return {};
    }
    // A file added to the corpus therefore fails until it gets either a reference or an entry in
    // kWithoutReference.
    if (expected == kWithoutReference.end()) return "no reference and no stated expectation";
    int width = 0;
    int height = 0;
    if (!NotedSize(entry.notes, width, height) || picture->width != width || picture->height != height)
        return "size differs from the manifest's notes";
    // The rows must be equal byte for byte, with no tolerance, so a twin suits only files whose
    // compression lost nothing. Decoding the twin here does not add to the tally.
    if (expected->second.sameAs) {
        const auto twin = DecodeDicom(DicomCorpusFile(expected->second.sameAs));
        if (!twin || twin->rows != picture->rows) return std::string("pixels differ from ") + expected->second.sameAs;
    }
    ++tally.unreferenced;
    return {};
}

TEST(DicomCorpus, EveryFileDecodesAsItsReferenceOrIsRefusedCleanly) {
    const auto entries = CorpusEntries("dicom");
    // Without this, a corpus that is missing or has no DICOM rows would pass with nothing tested.
    ASSERT_FALSE(entries.empty()) << "no DICOM rows in " << CorpusDir() / "MANIFEST.tsv";

    std::map<std::string, Tally> tallies;
    // Capturing starts before the first decode and spans the whole loop, so a message shows that
    // DCMTK wrote something but not for which file.
    StderrCapture errors;
    for (const auto& entry : entries) {
        Tally& tally = tallies[entry.category];
        ++tally.files;
        const std::string problem = Judge(entry, tally);
        if (!problem.empty()) {
            ++tally.unexpected;
            // A non-fatal failure, so one run reports the problems of the whole corpus.
            ADD_FAILURE() << entry.path << ": " << problem;
        }
    }
    EXPECT_EQ(errors.Finish(), "") << "DCMTK wrote to standard error";

    std::printf("%-8s %5s %8s %8s %6s %8s %10s\n", "category", "files", "decoded", "matched", "no ref", "refused",
                "unexpected");
    for (const auto& [category, t] : tallies)
        std::printf("%-8s %5d %8d %8d %6d %8d %10d\n", category.c_str(), t.files, t.decoded, t.matched,
                    t.unreferenced, t.refused, t.unexpected);
}

// Every stated expectation names a file that is in the corpus and has no reference.
TEST(DicomCorpus, ExpectationsWithoutReferenceNameRealFiles) {
    const auto entries = CorpusEntries("dicom");
    for (const auto& [name, expectation] : kWithoutReference) {
        // The capture `&file = name` gives the lambda an ordinary reference, because `name` is a
        // structured binding, which not every compiler lets a lambda capture directly. A misspelt
        // or outdated key finds no entry.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&, &file = name](const CorpusEntry& e) { return e.path == kPrefix + file && e.refsRow; });
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(entry, entries.end()) << name;
        // Once a file has a reference, Judge compares against that and passes over a refusal or
        // twin stated here, so the entry would no longer test anything.
        EXPECT_EQ(entry->reference(), nullptr) << name << " has a reference now: " << expectation.why;
    }
}

}  // namespace
}  // namespace testsupport
