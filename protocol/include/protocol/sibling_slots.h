// The operations this module calls on its eight sibling components: file names,
// slot numbers and the function types both sides declare for them. Every path
// argument is a writable zero-terminated copy of at most 259 characters (the
// shape component receives the document's own path string).
#pragma once

#include <cstdint>

#include "imageio3/component_abi.h"
#include "imageio3/imageio3.h"
#include "imageio3/dib_types.h"

namespace imageio3::siblings {

inline constexpr int kMaxSiblingPath = 259;

namespace sheet {
inline constexpr const char kFile[] = "sheet3.dll";
enum : int { kGetPageSize = 35, kReadPage = 36, kShutdown = 52, kPrepare = 53, kSlotCount = 54 };
using PrepareFn = int32_t IMAGEIO3_SLOT(ComponentBase*, int32_t, int32_t);
using GetPageSizeFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, int32_t* width, int32_t* height);
using ReadPageFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, ImageDesc** page);
using ShutdownFn = int32_t IMAGEIO3_SLOT(ComponentBase*);
}  // namespace sheet

namespace dicom {
inline constexpr const char kFile[] = "dicomio3.dll";
enum : int { kOpenDicom = 4, kGetDicomInfo = 5, kGetPixelDataSize = 6, kGetPixelData = 7,
             kSaveDicom = 8, kSlotCount = 9 };
using OpenDicomFn = uint32_t IMAGEIO3_SLOT(ComponentBase*, char* path);  // low byte only
using GetDicomInfoFn = int32_t IMAGEIO3_SLOT(ComponentBase*, BITMAPINFO* info);
using GetPixelDataSizeFn = int32_t IMAGEIO3_SLOT(ComponentBase*, uint32_t* size);
using GetPixelDataFn = int32_t IMAGEIO3_SLOT(ComponentBase*, void* buffer);
using SaveDicomFn = uint32_t IMAGEIO3_SLOT(ComponentBase*, const char* path, const ImageDesc* raster);  // low byte
}  // namespace dicom

namespace mds {
inline constexpr const char kFile[] = "mdsio3.dll";
inline constexpr int kWorkAreaSize = 1036;
enum : int { kReadMds = 4, kFreeMdsImage = 5, kSlotCount = 6 };
using ReadMdsFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, void* workArea, int32_t, int32_t, int32_t,
                          ImageDesc** image, int32_t, int32_t);
using FreeMdsImageFn = int32_t IMAGEIO3_SLOT(ComponentBase*, ImageDesc* image);
}  // namespace mds

namespace graphic {
inline constexpr const char kFile[] = "grafdoc3.dll";
enum : int { kReadGraphic = 72, kSlotCount = 73 };
using ReadGraphicFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, ImageDesc* desc);
}  // namespace graphic

namespace collage {
inline constexpr const char kFile[] = "collage3.dll";
enum : int { kReadCollage = 74, kGetCollageTag = 160, kSlotCount = 161 };
using GetCollageTagFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, int32_t* tag);
using ReadCollageFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, ImageDesc** image);  // exactly 1 = success
}  // namespace collage

namespace figure {
inline constexpr const char kFile[] = "figure3.dll";
enum : int { kDrawFigure = 71, kSlotCount = 72 };
using DrawFigureFn = int32_t IMAGEIO3_SLOT(ComponentBase*, char* path, ImageDesc* target, int32_t);
}  // namespace figure

namespace relay {
inline constexpr const char kFile[] = "relay3.dll";
enum : int { kReceiveRaster = 36, kSlotCount = 37 };
using ReceiveRasterFn = uint32_t IMAGEIO3_SLOT(ComponentBase*, ImageDesc* raster, int32_t value1, int32_t value2);
}  // namespace relay

namespace resample {
inline constexpr const char kFile[] = "resample3.dll";
enum : int { kSetTarget = 3, kResample = 4, kSlotCount = 5 };
using SetTargetFn = int32_t IMAGEIO3_SLOT(ComponentBase*, int32_t width, int32_t height, int32_t,
                            int32_t* outWidth, int32_t* outHeight);
using ResampleFn = int32_t IMAGEIO3_SLOT(ComponentBase*, const ImageDesc* source, ImageDesc* destination);
}  // namespace resample

}  // namespace imageio3::siblings
