/*
 * Holds two fixed tables of corpus files whose references are known to disagree with this codec,
 * each entry with its explanation. The two lookup functions scan one table each for an exact path
 * and return the entry or null. The tables are independent, so a file listed in one is not found
 * through the other.
 */
#include "corpus_differences.h"

namespace testsupport {
namespace {

// For example, a sample of 0x12FF becomes 0x12 when its low byte is cut off but 0x13 when it is
// rounded.
constexpr std::string_view kTruncatedGrey =
    "libtiff's RGBA reader truncates 16-bit grey to its high byte; this codec rounds";
// Ignoring MinIsWhite gives a negative, which no tolerance could absorb. The entries with this
// text therefore name the reference of the matching MinIsBlack file.
constexpr std::string_view kMinIsWhiteIgnored =
    "ImageMagick ignores MinIsWhite at this depth; the MinIsBlack file of the same sequence shows the same picture";
// Shared by entries with and without a substitute picture: the two flower files name the reference
// of a shallower copy, while the seq files name none.
constexpr std::string_view kBytesFor24Bits = "ImageMagick reads 24-bit samples as bytes; this codec's picture is a smooth ramp";
// The two literals join into one string, so the space that ends the first one is needed between
// the words.
constexpr std::string_view kReversedNegative =
    "ImageMagick drops MinIsWhite when FillOrder is 2 and shows the negative; libtiff's samples equal the "
    "normal-order file's";

// Entries are filled by position: the file's path, the explanation, then optionally the path of a
// reference image and further settings. Fields left out take the type's defaults, and the CMYK
// entry writes {} and 0 only to reach the last one. Some entries name the file's own reference, as
// the truncated grey ones do, and others that of a sibling showing the same picture, as hopper2IR
// does with hopper2I. A new field in the middle of the type would shift these values.
constexpr ExpectedDifference kTiffDifferences[] = {
    {"corpus/tiff/pillow/tiff_gray_2_4_bpp/hopper2IR.tif", kReversedNegative,
     "corpus/refs/tiff/pillow/tiff_gray_2_4_bpp/hopper2I.tif.png"},
    {"corpus/tiff/pillow/tiff_gray_2_4_bpp/hopper4IR.tif", kReversedNegative,
     "corpus/refs/tiff/pillow/tiff_gray_2_4_bpp/hopper4.tif.png"},
    {"corpus/tiff/go-image/tiffpkg/tiled-gray16.tiff",
     "libtiff's RGBA reader skews 16-bit grey tiles wider than the picture; the 8-bit copy shows it straight",
     "corpus/refs/tiff/go-image/tiffpkg/tiled-gray8.tiff.png"},
    {"corpus/tiff/image-tiff/images/cmyk-4c-8b.tiff",
     "libtiff's RGBA reader drops the alpha of CMYK; this codec keeps it, so its transparent pixels are white",
     {}, 0, true},
    {"corpus/tiff/image-tiff/images/int16.tif", kTruncatedGrey, "corpus/refs/tiff/image-tiff/images/int16.tif.png", 1},
    {"corpus/tiff/image-tiff/images/int16_zstd.tif", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/int16_zstd.tif.png", 1},
    {"corpus/tiff/image-tiff/images/issue_69_lzw.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/issue_69_lzw.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/issue_69_packbits.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/issue_69_packbits.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/minisblack-1c-i16b.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/minisblack-1c-i16b.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-16b-bigendian-68f373a0.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-16b-bigendian-68f373a0.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-16b-lzw-68f373a0.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-16b-lzw-68f373a0.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-16b-multistrip-68f373a0.tiff", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-16b-multistrip-68f373a0.tiff.png", 1},
    {"corpus/tiff/image-tiff/libtiffpic/depth/flower-minisblack-16.tif", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/libtiffpic/depth/flower-minisblack-16.tif.png", 1},
    {"corpus/tiff/image-tiff/libtiffpic/ladoga.tif", kTruncatedGrey,
     "corpus/refs/tiff/image-tiff/libtiffpic/ladoga.tif.png", 1},
    {"corpus/tiff/libtiff/minisblack-1c-16b.tiff", kTruncatedGrey,
     "corpus/refs/tiff/libtiff/minisblack-1c-16b.tiff.png", 1},
    {"corpus/tiff/pillow/16_bit_noise.tif", kTruncatedGrey, "corpus/refs/tiff/pillow/16_bit_noise.tif.png", 1},
    {"corpus/tiff/pillow/16bit.MM.cropped.tif", kTruncatedGrey, "corpus/refs/tiff/pillow/16bit.MM.cropped.tif.png", 1},
    {"corpus/tiff/pillow/ifd_tag_type.tiff", kTruncatedGrey, "corpus/refs/tiff/pillow/ifd_tag_type.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/miniswhite-1c-3b.tiff", "ImageMagick ignores MinIsWhite at 3 bits"},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-3b-miniswhite-ef237c07.tiff", kMinIsWhiteIgnored,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-3b-ef237c07.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-12b-miniswhite-47c39b31.tiff", kMinIsWhiteIgnored,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-12b-47c39b31.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-14b-miniswhite-e883657f.tiff", kMinIsWhiteIgnored,
     "corpus/refs/tiff/image-tiff/images/seq/seq-1c-14b-e883657f.tiff.png", 1},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-24b-072a9dc9.tiff", kBytesFor24Bits},
    {"corpus/tiff/image-tiff/images/seq/seq-1c-24b-miniswhite-072a9dc9.tiff", kBytesFor24Bits},
    {"corpus/tiff/image-tiff/images/seq/seq-3c-24b-contig-27b9f8ce.tiff", kBytesFor24Bits},
    {"corpus/tiff/image-tiff/images/seq/seq-3c-24b-planar-6296c0c9.tiff", kBytesFor24Bits},
    {"corpus/tiff/image-tiff/libtiffpic/depth/flower-minisblack-24.tif", kBytesFor24Bits,
     "corpus/refs/tiff/image-tiff/libtiffpic/depth/flower-minisblack-16.tif.png", 1},
    {"corpus/tiff/image-tiff/libtiffpic/depth/flower-rgb-planar-24.tif", kBytesFor24Bits,
     "corpus/refs/tiff/image-tiff/libtiffpic/depth/flower-rgb-planar-08.tif.png"},
};

// Converting to sRGB changes the pixel values themselves, so a reference that keeps the stored
// ones differs even when the decoding is right.
constexpr std::string_view kUnmanaged = "its profile's colours are converted to sRGB; the reference keeps the stored values";

// These entries give only a path and the shared explanation, with no substitute reference. The
// table is grouped by cause and not by format: besides JPEG files it has an MPO, a PNG and two
// TIFF files, and FindTiffDifference does not find those two.
constexpr ExpectedDifference kProfileDifferences[] = {
    {"corpus/jpeg/exif-samples/orientation/landscape_3.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/landscape_4.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/landscape_6.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/landscape_8.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/portrait_4.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/portrait_5.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/portrait_6.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/portrait_7.jpg", kUnmanaged},
    {"corpus/jpeg/exif-samples/orientation/portrait_8.jpg", kUnmanaged},
    {"corpus/jpeg/image-rs/portrait_2.jpg", kUnmanaged},
    {"corpus/jpeg/pillow/frame_size.mpo", kUnmanaged},
    {"corpus/png/pillow/xmp_tags_orientation.png", kUnmanaged},
    {"corpus/tiff/exif-samples/Cremieux11.tiff", kUnmanaged},
    {"corpus/tiff/exif-samples/Tless0.tiff", kUnmanaged},
};

}  // namespace

// The path must match character for character, with the leading "corpus/" and forward slashes, so
// a native Windows path with backslashes would not be found. The entry returned lives in a static
// table, so the pointer stays valid for the whole run and the caller must not free it.
const ExpectedDifference* FindProfileDifference(std::string_view path) {
    for (const auto& difference : kProfileDifferences)
        if (difference.path == path) return &difference;
    // Null means that no difference is expected for this file.
    return nullptr;
}

// Works like FindProfileDifference on the TIFF table. The scan stops at the first match, so a
// second entry for the same path would never be used; a file's explanation and settings have to be
// kept together in one entry.
const ExpectedDifference* FindTiffDifference(std::string_view path) {
    for (const auto& difference : kTiffDifferences)
        if (difference.path == path) return &difference;
    return nullptr;
}

}  // namespace testsupport
