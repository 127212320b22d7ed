#include <cstring>

#include "delivery/deliveries.h"

namespace imageio3 {
namespace {

constexpr uint8_t kExifOnly = 2;

// Reads the file's EXIF record into the document's block; false without a codec.
bool ReadExif(ImageDocument& document, const char* path) {
    std::unique_ptr<CodecImage> codec = document.services().createCodec();
    if (!codec) return false;
    document.exif = ExifBlock{};
    document.exif.recordSize = kExifBlockSize;
    document.exif.exifResult = static_cast<uint8_t>(codec->DecodeExif(path, &document.exif.info));
    return true;
}

}  // namespace

int32_t ExifCopyOut(ImageDocument& document, uint8_t exifMode, const char* path, void* record) {
    if (!record) return 0;
    if (exifMode == kExifOnly && !ReadExif(document, path)) return 0;
    auto* host = static_cast<uint8_t*>(record);
    host[offsetof(ExifBlock, exifResult)] = document.exif.exifResult;
    std::memcpy(host + offsetof(ExifBlock, info), &document.exif.info, sizeof document.exif.info);
    return 1;
}

}  // namespace imageio3
