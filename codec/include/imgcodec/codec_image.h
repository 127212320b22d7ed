// Layer: codec (imgcodec, a shared library of its own), above the raster rules.
// May use the contract, platform, protocol and raster.
//
// CodecImage: decoding, thumbnails, EXIF, header reading and encoding of JPEG,
// TIFF, BMP, ICO, GIF and WMF pictures; decoding of PNG, WebP, HEIF and AVIF.
//
// Results are int, nonzero meaning success, unless stated. A file is recognised
// by its content; the path's extension is only a hint (and, for EncodeImage to a
// path, chooses the format: jpg/jpeg, bmp, tif).
//
// In-memory type codes (DecodeImage from memory and EncodeImage to memory):
//   0 recognise by content (decode only)   1 BMP   2 GIF (decode only)
//   3 JPEG   4 TIFF   5 ICO (decode only)   6 WMF (decode only)
//   7 PNG   8 WebP   9 HEIF   10 AVIF (decode only)
//
// DecodeExif reads the EXIF block of JPEG (APP1), PNG (eXIf), WebP (EXIF chunk),
// HEIF and AVIF files (the primary image's Exif item; thumbnailOffset stays 0, as
// the item's place in the file is not known). DecodeThumbnail decodes the JPEG
// thumbnail of that EXIF block for JPEG, PNG and WebP; for HEIF and AVIF the
// largest thumbnail image of the primary image that is no larger than the picture
// (either way round).//
// Every decoder refuses, before it allocates, a picture whose DIB stride x height
// does not fit the 32-bit fields of a raster descriptor, and never reads past its
// input. The header read, and so the decode, also refuses a picture that its data
// could not encode even at the format's densest coding: a GIF larger than the
// first frame's LZW codes can paint (at most 4096 pixels in 12 bits), a
// Huffman-coded JPEG whose first scan has fewer bits than blocks (sequential, or
// a progressive DC scan), a TIFF as below. A file cut short passes while what it
// still holds could encode the picture.
//
// JPEG: every picture, grey ones included, is delivered as 24-bit BGR. CMYK and
// YCCK are converted (inks multiplied with black; files with an Adobe marker store
// them inverted); progressive, arithmetic-coded and restart-marker files decode;
// data that libjpeg recovers from (a file cut short in its scans) decodes, fatal
// errors fail; 12-bit, lossless and files of more than 500 scans are refused. The
// pixels per metre come from the JFIF density when it has a unit, else from the
// EXIF resolution, else 0.
//
// TIFF: the first directory, as 24-bit BGR; alphaPlane is set when the file has
// alpha, the colours are then unassociated (associated alpha is divided out) and
// transparent pixels white. Integer samples of 1 to 32 and of 64 bits (signed ones
// by their bit pattern, as libtiff's RGBA interface takes them) and floats of 16,
// 24, 32 and 64 bits (clipped to 0..1, or to SMinSampleValue..SMaxSampleValue),
// contiguous or planar, in strips or tiles, as grey, palette (16-bit colour maps
// by their high byte, as libtiff reads them), RGB, CMYK, full-resolution YCbCr and
// CIE or ICC L*a*b* (to sRGB); besides, whatever libtiff's RGBA interface reads,
// such as old-style JPEG, subsampled YCbCr and LogLuv. Samples wider than 8 bits
// are reduced to 8 by rounding. Pictures are mirrored and flipped by their
// orientation, never transposed. A picture whose uncompressed samples do not fit
// in the file, whose strips and tiles have no data in the file, or whose
// compressed strips or tiles could not expand to its samples, is refused before
// any pixel memory is allocated. The pixels per metre
// come from X/YResolution.
//
// PNG: every colour type and depth, interlaced or not. Palette and grey pictures
// without transparency keep their 1, 2, 4 or 8-bit indices (grey levels index a
// grey ramp); every other picture comes as 24-bit BGR, 16-bit samples rounded to
// 8 bits, with an alpha plane from the alpha channel or tRNS. The pixels per
// metre come from pHYs when its unit is the metre.
//
// WebP: lossy, lossless and with alpha, as 24-bit BGR with an alpha plane; of an
// animation the first frame composed on its canvas. A size hint reduces a still
// picture through libwebp's scaling at 1/8, 1/4 or 1/2 as for JPEG below.
//
// HEIF and AVIF, through libheif: the primary image with its grid composed and
// its clean aperture, rotation and mirror applied, as 24-bit BGR with an alpha
// plane (premultiplied colours divided out); 10- and 12-bit samples rounded to 8
// bits; YCbCr turned into RGB by the file's nclx matrix and range.
//
// A codec object keeps the file it last read by path mapped, with the picture's
// header once read, so that the header, the thumbnail, the EXIF record and the
// pixels of one picture come from one mapping and one header read: until Destroy,
// a read of another path, or a DecodeImage that decodes the whole picture into a
// buffer of the object's own (JPEG pictures are decoded when their pixels are
// fetched, from the file). A path that has come to name another file, or a file
// written or resized since, is read afresh.
//
// Colours are delivered as stored: gamma, ICC profiles and nclx primaries and
// transfer are not applied.
//
// Encoders: the rows are DIB rows, or, when biSizeImage is a whole number of rows
// of at least 3 x width bytes that differs from the DIB size, rows that far apart;
// any other nonzero biSizeImage is refused. JPEG: jpegQuality on libjpeg's scale
// (0 taken as 1, above 100 as 100); the JFIF density in dots per inch rounded from
// the pixels per metre (unknown on either axis: aspect ratio 1:1); an EXIF block
// with XResolution and YResolution (dots per inch over 1) and ResolutionUnit 2
// when the resolution is known, and the MakerNote (exif_info.h) when
// SetQukaExifFlag was called, values never set reading 0. In-memory JPEG carries
// no MakerNote. BMP: file header and 40-byte header with the pixels per metre.
// TIFF: 8-bit RGB, LZW with horizontal differencing, the resolution in dots per
// inch when known.
//
// What the container readers deliver:
//   BMP  1, 2, 4 and 8 bits indexed with the file's colour table (entries it lacks
//        are black); RLE8 and RLE4 as 8-bit indexed, pixels the stream skips index 0;
//        16 bits with 5-6-5, 5-5-5 or 4-4-4 masks as 16-bit bit fields (masks in
//        bmiColors[0..2]), other masks as 24-bit BGR; 24 bits; 32 bits as 24-bit BGR,
//        with an alpha plane when the masks name an alpha channel that is not zero
//        throughout. A DIB without the 14-byte file header is read as well.
//   ICO  the largest entry, then the deepest, then the first. A DIB entry keeps its
//        depth unless its AND mask hides pixels: then 24-bit BGR with the mask as
//        alpha plane, or the entry's own alpha for 32 bits. PNG entries: 24-bit BGR.
//   GIF  the first frame on the logical screen, which grows to hold it. A frame with
//        a transparent colour comes as 24-bit BGR plus an alpha plane, the transparent
//        pixels and the screen around the frame white with alpha 0, so that 24-bit use
//        prints them as paper. Any other frame comes as 8-bit indexed with a 256-entry
//        table, the screen around it in the background colour; as 24-bit BGR when the
//        frame's own colour map cannot name that colour (white when there is none).
//   WMF  drawn anti-aliased on white at 96 dpi as 24-bit BGR: a placeable metafile
//        by its bounding box and units per inch, a plain one at one logical unit per
//        point; the longest side at most 4096 pixels, pens and text scaled with the
//        picture. Drawing stops at a budget of records and of area drawn; what was
//        drawn by then is the picture.
// Wherever an alpha plane comes with the pixels, those with alpha 0 are white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imageio3/dib_types.h"
#include "imageio3/exif_info.h"

// A DLL exports only what it marks, and its users import it.
#if defined(_WIN32) && defined(IMGCODEC_BUILDING)
#define IMGCODEC_API __declspec(dllexport)
#elif defined(_WIN32)
#define IMGCODEC_API __declspec(dllimport)
#else
#define IMGCODEC_API __attribute__((visibility("default")))
#endif

namespace imgcodec {

enum MemoryType : uint32_t {
    kTypeAuto = 0,
    kTypeBmp = 1,
    kTypeGif = 2,
    kTypeJpeg = 3,
    kTypeTiff = 4,
    kTypeIco = 5,
    kTypeWmf = 6,
    kTypePng = 7,
    kTypeWebp = 8,
    kTypeHeif = 9,
    kTypeAvif = 10,
};

}  // namespace imgcodec

class IMGCODEC_API CodecImage {
public:
    virtual ~CodecImage() = default;

    // Quality (1-100) of the next JPEG encode.
    uint8_t jpegQuality = 75;
    // After a decode: null, or width x height alpha bytes owned by the object,
    // rows packed, in the row order GetImgBitsBuffer delivers. Only with 24-bit data.
    // A file decode that leaves the pixels to GetImgBitsBuffer (JPEG, TIFF, BMP,
    // GIF, ICO) sets it there, when they are fetched.
    const uint8_t* alphaPlane = nullptr;

    virtual int DecodeImage(const char* path) = 0;
    virtual int DecodeImage(const uint8_t* data, uint32_t size, uint32_t type) = 0;
    // Decodes the embedded (EXIF) thumbnail in place of the picture; 0 = none, or
    // one larger than the picture's frame on either side.
    virtual int DecodeThumbnail(const char* path) = 0;
    // Reads enough of the file for GetBITMAPINFO; no pixel decoding.
    virtual int DecodeImageHeader(const char* path) = 0;
    virtual int DecodeExif(const char* path, JPGEXIFINFO* info) = 0;

    // Fills the header (height negative for top-down delivery), then the colour
    // table for 1-8 bits, or the red, green, blue masks for 16-bit bit fields.
    virtual int GetBITMAPINFO(BITMAPINFO* info) = 0;
    // Byte count GetImgBitsBuffer writes.
    virtual uint32_t GetImgBitsBufSize() = 0;
    // 1: GetImgBitsBuffer delivers the bottom row first (DIB order); 0: top row first.
    virtual int SetTopDownBottomUp(int bottomUp) = 0;
    // Rows in DIB layout (stride a multiple of 4) at the header's depth.
    virtual int GetImgBitsBuffer(uint8_t* buffer) = 0;

    // Writes a 24-bit DIB in the format of the path's extension, atomically: the
    // target is replaced only by a complete file. The rows run bottom row first, or
    // top row first when biHeight is negative; a biSizeImage other than the DIB
    // size gives the distance between rows (biSizeImage / height).
    virtual int EncodeImage(const char* path, const BITMAPINFO* header, const uint8_t* bits) = 0;
    // Encodes into a buffer the object allocates and owns; it stays valid until the
    // next encode on this object or its destruction. The rows are taken top row
    // first, as a host's raster lies in memory (positive biHeight all the same), so
    // what this encodes, DecodeImage from memory delivers the same way up.
    virtual int EncodeImage(uint8_t** out, int32_t* outSize, uint32_t type,
                            const BITMAPINFO* header, const uint8_t* bits) = 0;
    // Keeps maker value `index` (0-9) for the JPEG file encodes of this object
    // until Destroy; 0 for any other index.
    virtual int SetQukaExifFlag(int index, uint16_t value) = 0;

    virtual void Destroy() = 0;

    // Allows the next DecodeImage of a file to deliver the picture reduced, for a
    // caller that scales it down to width x height (either way round) anyway. A
    // JPEG is then decoded through libjpeg's DCT scaling at 1/8, 1/4 or 1/2 (each
    // side rounded up), taking the smallest of these whose larger side is at least
    // the larger of width and height and whose smaller side at least the smaller;
    // when none is, the whole picture. GetBITMAPINFO, GetImgBitsBufSize and
    // GetImgBitsBuffer then describe and deliver the reduced picture, its pixels
    // per metre divided by the same factor. A still WebP picture is reduced the
    // same way through libwebp's scaling. Other formats, the memory DecodeImage,
    // DecodeThumbnail and DecodeImageHeader ignore the hint; the next file
    // DecodeImage uses it up, whatever it decodes. 0 x 0 clears the hint and
    // returns 1; a negative side or a single zero side clears it and returns 0.
    // Destroy clears it too.
    virtual int SetDecodeSizeHint(int32_t width, int32_t height) = 0;

    // 0: the caller reads no alphaPlane, so GetImgBitsBuffer makes none for the
    // pixels it decodes; the pixels are the same (those with alpha 0 white).
    // 1, the default again after Destroy: it makes one. Returns 1.
    virtual int SetAlphaPlaneWanted(int wanted) = 0;
};

// Test seam: bytes of pixel buffers all codec objects hold now, and the most they
// held at once since the last restart of the mark.
struct CodecBufferBytes {
    size_t held;
    size_t peak;
};
IMGCODEC_API CodecBufferBytes ReadCodecBufferBytes();
IMGCODEC_API void RestartCodecBufferPeak();

// Test seam: how often all codec objects together mapped a file, read a picture's
// header (the thumbnail's own not counted) and decoded a picture or started a
// decode into the caller's rows, since the library was loaded; and how many files
// they hold mapped now.
struct CodecFileWork {
    uint64_t mappings;
    uint64_t headerReads;
    uint64_t decodes;
    uint64_t mappedNow;
};
IMGCODEC_API CodecFileWork ReadCodecFileWork();

// Creates a codec object of the given type (0 is the only type in use); null on failure.
IMGCODEC_API std::unique_ptr<CodecImage> CreateCodecImage(int type = 0);
