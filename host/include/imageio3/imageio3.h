// Layer: the contract, at the bottom of the stack. The records, codes, sizes and
// texts the module, its siblings and every host share (this header and the others
// in imageio3/); it uses nothing but the C++ library.
//
// The host's view of the imageio3 module: the records that cross its boundary and
// the operation table of the ImageIO component that CreateClassOnce returns.
//
// A host loads the module by file name, calls CreateClassOnce with the module's
// handle and calls operations through the object's table (CallSlot). To dispose of
// the object: Release (slot 2); when it returns the module handle, call the
// deleting destructor (slot 0) with flags 1, then unload the module.
//
// Memory ownership at this boundary:
//   - Rasters the host passes in stay the host's.
//   - DecodeFromMemory hands out a descriptor (and raster) owned by the component,
//     valid until the next successful DecodeFromMemory or the component's
//     destruction. The host never releases it. A decoded picture of any depth
//     arrives as a 24-bit raster (bitsPerPixel 24; palette, 16- and 32-bit
//     pictures are expanded, a fourth byte dropped), rows in the codec's delivery
//     order (top row first), even stride. A picture whose width or height is 0
//     or less, or whose rows the codec does not fully deliver, is refused. A
//     refused decode returns 0 and leaves *result and the previous result as they
//     were.
//   - EncodeToMemory hands out encoded bytes owned by the component's memory
//     codec, valid until the next EncodeToMemory call or the component's
//     destruction. The host copies them if it needs them longer and never
//     releases them. The raster is handed over as it is (no copy), its first row
//     the top of the picture, so DecodeFromMemory gives the picture back the same
//     way up.
//   - DibToRaster and DibToFile read only inside the DibBlock: a block that does
//     not hold its header, colour table and rows is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio3/component_abi.h"
#include "imageio3/exif_info.h"

namespace imageio3 {

// Raster descriptor. 24 bytes on 32-bit targets (bits at 20); on 64-bit targets
// bits sits at 24 by natural alignment and the record is 32 bytes. The colours
// of a raster the module hands out are sRGB: a picture with an embedded ICC
// profile arrives converted from it.
struct ImageDesc {
    int32_t reserved;
    int32_t width;
    int32_t height;
    int32_t stride;
    int16_t planes;
    int16_t bitsPerPixel;
    uint8_t* bits;
};

// The stride of the rasters the module hands out and takes (the document layout):
// width x bytesPerPixel rounded up to an even byte count.
constexpr int64_t DocumentStride(int64_t width, int64_t bytesPerPixel) {
    return ((width * bytesPerPixel + 1) / 2) * 2;
}

// Size of OpenRequest and ReadRequest; the module writes it into requests it fills.
inline constexpr uint32_t kRequestSize = 88;

struct OpenRequest {
    uint32_t size;         // kRequestSize
    uint8_t depthMode;     // 0: codec pictures as 24 bits; 1: their own depth
    uint8_t tagCheck;      // nonzero: expectedTag applies
    uint16_t expectedTag;  // collage documents: the tag to accept
    uint8_t unused[80];
};

// ReadRequest::deliveryMode. 4 and 5 deliver as 1 and 2; only the number the
// loaders are told differs. Values from kDeliveryModeCount up are refused.
enum DeliveryMode : uint8_t {
    kDeliverAsIs = 0,
    kDeliverFit = 1,
    kDeliverFill = 2,
    kDeliverAdapted = 3,  // between 24 and 32 bits, alpha in a separate plane
    kDeliverFitAlternate = 4,
    kDeliverFillAlternate = 5,
    kDeliveryModeCount = 6,
};

// ReadRequest::exifMode. Any value other than these two hands the record out
// after a successful delivery.
enum ExifMode : uint8_t {
    kExifNone = 0,
    kExifAfterDelivery = 1,
    kExifOnly = 2,  // read from the file; no pixels are loaded
};

struct ReadRequest {
    uint32_t size;         // kRequestSize
    uint8_t deliveryMode;  // DeliveryMode
    uint8_t exifMode;      // ExifMode
    uint8_t unused[82];
};

// The host's EXIF record (the module's ExifBlock has the same layout).
inline constexpr uint32_t kExifRecordSize = 1308;
inline constexpr size_t kExifRecordInfoOffset = 88;

struct ExifRecord {
    uint32_t recordSize;   // kExifRecordSize
    uint8_t exifResult;    // 0 = the file has no EXIF record
    uint8_t pad[3];
    uint8_t reserved[80];
    uint8_t info[kExifInfoSize];  // JPGEXIFINFO
};

struct SaveRequest {
    uint8_t unused0[12];
    uint32_t xResolutionNumerator;
    uint32_t xResolutionDenominator;
    uint32_t yResolutionNumerator;
    uint32_t yResolutionDenominator;
    uint8_t unused28[28];
    uint8_t quality;          // JPEG only
    uint8_t unused57[9];
    uint8_t makerExifFlag;    // JPEG only: nonzero writes makerExifValues
    uint8_t unused67[3];
    uint16_t makerExifValues[10];
};

// A DIB "memory handle": a movable global memory block (HGLOBAL, whose size
// GlobalSize gives) on Windows; on POSIX, which has none, a pointer to this record.
// The block holds a packed DIB (header, colour table, rows); its size lets every
// reader stay inside it.
#if defined(_WIN32)
using DibHandle = void*;
#else
struct DibBlock {
    void* data;
    size_t size;
};
using DibHandle = DibBlock*;
#endif

// The component's error code after a failed Open or Read; every other failure
// leaves it as it was.
enum ErrorCode : int32_t { kErrorNone = 0, kErrorMode = 1, kErrorDepthMode = 2, kErrorNoDocument = 3 };

// Operation slots of ImageIO, after the three base slots.
enum ImageIOSlot : int {
    kSlotOpen = 3,
    kSlotRead = 4,
    kSlotClose = 5,
    kSlotNoOp = 6,
    kSlotSaveFile = 7,
    kSlotDibToRaster = 8,
    kSlotRelayFile = 9,
    kSlotDibToFile = 10,
    kSlotEncodeToMemory = 11,
    kSlotDecodeFromMemory = 12,
    kImageIOSlotCount = 13,
};

using OpenFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const char* path, const OpenRequest* request, int32_t mode,
                       ImageDesc* header);
using ReadFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const ReadRequest* request, int32_t mode, ImageDesc* raster,
                       void* auxiliary, int32_t unused);
using CloseFn = int32_t IMAGEIO3_SLOT(ComponentBase*);
using NoOpFn = int32_t IMAGEIO3_SLOT(ComponentBase*, int32_t, int32_t, int32_t);
using SaveFileFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const char* path, const ImageDesc* raster, int32_t mode,
                           const SaveRequest* request);
using DibToRasterFn = int32_t IMAGEIO3_SLOT(ComponentBase*, DibHandle dib, ImageDesc* raster);
using RelayFileFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const char* path, const int32_t* size, int32_t value1,
                            int32_t value2, int32_t fill, int32_t unused);
using DibToFileFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const char* path, DibHandle dib, int32_t xResolution,
                            int32_t yResolution);
using EncodeToMemoryFn = int32_t IMAGEIO3_SLOT(ComponentBase*, uint8_t** buffer, int32_t* length, int32_t type,
                                 const ImageDesc* raster, int32_t quality);
using DecodeFromMemoryFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const uint8_t* data, uint32_t length,
                                   uint32_t type, ImageDesc** result);

static_assert(offsetof(ImageDesc, width) == 4);
static_assert(offsetof(ImageDesc, height) == 8);
static_assert(offsetof(ImageDesc, stride) == 12);
static_assert(offsetof(ImageDesc, planes) == 16);
static_assert(offsetof(ImageDesc, bitsPerPixel) == 18);
static_assert(offsetof(ImageDesc, bits) == (sizeof(void*) == 4 ? 20 : 24));
static_assert(sizeof(ImageDesc) == (sizeof(void*) == 4 ? 24 : 32));
static_assert(sizeof(OpenRequest) == kRequestSize);
static_assert(offsetof(OpenRequest, depthMode) == 4);
static_assert(offsetof(OpenRequest, tagCheck) == 5);
static_assert(offsetof(OpenRequest, expectedTag) == 6);
static_assert(sizeof(ReadRequest) == kRequestSize);
static_assert(offsetof(ReadRequest, deliveryMode) == 4);
static_assert(offsetof(ReadRequest, exifMode) == 5);
static_assert(sizeof(ExifRecord) == kExifRecordSize);
static_assert(offsetof(ExifRecord, exifResult) == 4);
static_assert(offsetof(ExifRecord, info) == kExifRecordInfoOffset);
static_assert(offsetof(SaveRequest, xResolutionNumerator) == 12);
static_assert(offsetof(SaveRequest, xResolutionDenominator) == 16);
static_assert(offsetof(SaveRequest, yResolutionNumerator) == 20);
static_assert(offsetof(SaveRequest, yResolutionDenominator) == 24);
static_assert(offsetof(SaveRequest, quality) == 56);
static_assert(offsetof(SaveRequest, makerExifFlag) == 66);
static_assert(offsetof(SaveRequest, makerExifValues) == 70);
static_assert(sizeof(SaveRequest) >= 90);

}  // namespace imageio3
