#include "metafile_differences.h"

namespace corpustest {
namespace {

// A plain metafile has no size of its own: GDI's picture is what it draws, at
// one logical unit per point.
constexpr testsupport::ExpectedDifference kDifferences[] = {
    {"corpus/wmf/libuemf/test_libuemf_ref.wmf", "a bitmap header in its records fails the checks every player is behind"},
    {"corpus/wmf/libwmf/text.wmf", "ImageMagick crops this plain metafile; GDI's picture holds all its text"},
    {"corpus/wmf/libwmf/p0000016.wmf", "counts in twips, so at a point a unit it comes at the 4096-pixel cap"},
    {"corpus/wmf/poi/testException2.doc-2.wmf",
     "its lowest line is drawn with a null pen, which GDI leaves out and libwmf draws: the picture ends above it"},
};

}  // namespace

std::span<const testsupport::ExpectedDifference> MetafileDifferences() { return kDifferences; }

}  // namespace corpustest
