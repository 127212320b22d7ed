// How a decoded picture is held against a reference image: the rules of the
// corpus's refs/README.md. Each gives an empty string for a match, else what differs.
#pragma once

#include <string>
#include <string_view>

#include "corpus_manifest.h"
#include "png_io.h"
#include "rgb_picture.h"

namespace testsupport {

// exact, within1 (every channel within 1), jpeg (every channel within 2), blockmean8 (8 x 8 block means within 2),
// blockmean8-loose and loose (PSNR at least 25 dB). The block rules take a reference
// of block means; the others one of the picture's size. Pixels whose reference
// alpha is below 255 are not compared.
std::string CompareByRule(const RgbPicture& ours, const PngImage& reference, std::string_view rule);
// The same for a codec's rows; says so when they do not form a DIB.
std::string CompareByRule(const CodecOutput& ours, const PngImage& reference, std::string_view rule);

// Same size, and every channel within `tolerance` at the precision the decoder
// delivered, where the reference is opaque.
std::string CompareWithin(const RgbPicture& ours, const PngImage& reference, int tolerance);

// The reference with the picture's transparent pixels left out as well, for a
// reference decoder that dropped the file's alpha.
PngImage WithTransparencyOf(const PngImage& reference, const RgbPicture& ours);

// Against a corpus picture's reference: the size REFS.tsv gives, then its rule.
// "visual" checks only that the aspect ratio agrees, since the rendering size is a choice.
std::string CompareWithReference(const RgbPicture& ours, const PngImage& reference, const CorpusReference& row);

}  // namespace testsupport
