// The loaders of every file kind, operations of the image document on its
// attached path. Each returns 1 on success and 0 on failure.
#pragma once

#include <cstdint>

#include "document/image_document.h"
#include "imageio3/dib_types.h"

namespace imageio3 {

// Native raw rasters.
int32_t LoadQkf(ImageDocument& document);
int32_t LoadTem(ImageDocument& document, int32_t withPixels);
int32_t ReadRawRaster(ImageDocument& document, platform::File& file, int32_t width, int32_t height);

// Built-in pictures.
// The folder picture's size, reported for a folder before it is drawn.
inline constexpr int32_t kFolderPictureWidth = 214;
inline constexpr int32_t kFolderPictureHeight = 140;
int32_t MakeFolderPicture(ImageDocument& document);
int32_t MakeFailPicture(ImageDocument& document);
// The failure picture's size, also what a codec file with an unreadable header reports.
inline constexpr int32_t kFailPictureWidth = 165;
inline constexpr int32_t kFailPictureHeight = 110;

// Sibling-backed kinds.
// Width and height ReadInfo reports for shape files, and the size they are drawn
// at when a load gives no target.
inline constexpr int32_t kShapeInfoSide = 32;
// What ReadInfo reports for mds files; a load takes the size the component reports.
inline constexpr int32_t kMdsInfoWidth = 120;
inline constexpr int32_t kMdsInfoHeight = 160;
int32_t LoadPageDocument(ImageDocument& document);
int32_t ReadPageInfo(ImageDocument& document);
int32_t LoadDicom(ImageDocument& document);
int32_t ReadDicomInfo(ImageDocument& document, BITMAPINFO* header);
int32_t LoadMds(ImageDocument& document);
int32_t LoadGraphic(ImageDocument& document, int32_t withPixels);
int32_t LoadCollage(ImageDocument& document, int32_t withPixels, uint16_t expectedTag);
int32_t LoadFigure(ImageDocument& document, const ImageDesc* target);

// Codec kinds (tif, jpg, bmp, ico, gif, wmf, png, webp, heif, avif).
int32_t ReadCodecInfo(ImageDocument& document, FileKind kind, int32_t depthMode, BITMAPINFO* header);
int32_t LoadCodec(ImageDocument& document, FileKind kind, const LoadOptions& options);

}  // namespace imageio3
