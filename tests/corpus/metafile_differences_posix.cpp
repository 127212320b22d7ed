/*
 * Tables three corpus metafiles whose picture from libwmf is expected to differ from the
 * reference, each with its reason, and hands them out as a span over static storage.
 */
#include "metafile_differences.h"

namespace corpustest {
namespace {

constexpr std::string_view kLibwmfRefuses = "libwmf refuses its records (ImageMagick, also through libwmf, fails too)";

constexpr testsupport::ExpectedDifference kDifferences[] = {
    {"corpus/wmf/libuemf/test_libuemf_ref.wmf", kLibwmfRefuses},
    {"corpus/wmf/wmf2svg/fulltest.wmf", kLibwmfRefuses},
    {"corpus/wmf/libwmf/text.wmf", "ImageMagick crops this plain metafile; libwmf's extent holds all its text"},
};

}  // namespace

std::span<const testsupport::ExpectedDifference> MetafileDifferences() { return kDifferences; }

}  // namespace corpustest
