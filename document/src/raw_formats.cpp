// The two native raw formats: a little-endian header, then rows already in
// document layout, read straight into the document's raster.
//
//   qkf: u32 dataOffset, u16 width, u16 height, [u32 reserved when dataOffset > 8]
//   tem: u32 dataOffset, u8 reserved, u16 width, u16 height (unaligned)
//
// A file that ends inside its header, a failed positioning and a header whose
// raster cannot be described by the 32-bit descriptor fields fail with the
// document unchanged; nothing is allocated for them.
#include <algorithm>
#include <cstddef>

#include "raster/image_desc.h"
#include "document/loaders.h"

namespace imageio3 {
namespace {

constexpr size_t kChunk = 4096;

constexpr size_t kQkfHeaderBytes = 8;
constexpr size_t kQkfReservedBytes = 4;
constexpr uint32_t kQkfRowsAfterHeader = 8;
constexpr size_t kTemHeaderBytes = 9;
constexpr uint32_t kTemRowsAfterHeader = 9;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

bool ReadAll(platform::File& file, void* buffer, size_t count) { return file.Read(buffer, count) == count; }

// The byte count of a width x height raster, or -1 when the descriptor cannot hold it.
int64_t RawRasterBytes(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return -1;
    return RasterBytes(DocumentStride(width, 3), height);
}

// An empty picture has no raster at all; any other fails without one.
bool Obtained(const platform::PageBuffer& raster, int64_t size) { return size == 0 || raster; }

std::unique_ptr<platform::File> OpenUnshared(const char* path) {
    return platform::File::OpenRead(path, platform::Share::Exclusive);
}

}  // namespace

int32_t ReadRawRaster(ImageDocument& document, platform::File& file, int32_t width, int32_t height) {
    const int64_t size = RawRasterBytes(width, height);
    if (size < 0) return 0;
    const ImageDesc layout = DocumentLayout(width, height);
    document.Describe(layout);
    platform::PageBuffer raster = platform::PageBuffer::Allocate(static_cast<size_t>(size));
    if (!Obtained(raster, size)) return 0;

    uint8_t* out = raster.data();
    for (size_t remaining = static_cast<size_t>(size); remaining > 0;) {
        const size_t chunk = std::min(remaining, kChunk);
        if (file.Read(out, chunk) != chunk) return 0;
        out += chunk;
        remaining -= chunk;
    }
    document.Take(layout, std::move(raster));
    return 1;
}

int32_t LoadQkf(ImageDocument& document) {
    const auto file = OpenUnshared(document.path().c_str());
    if (!file) return 0;
    uint8_t header[kQkfHeaderBytes];
    if (!ReadAll(*file, header, sizeof header)) return 0;
    const uint32_t dataOffset = Le32(header);
    if (dataOffset > kQkfRowsAfterHeader) {
        uint8_t reserved[kQkfReservedBytes];
        if (!ReadAll(*file, reserved, sizeof reserved) || !file->Seek(dataOffset)) return 0;
    }
    return ReadRawRaster(document, *file, Le16(header + 4), Le16(header + 6));
}

int32_t LoadTem(ImageDocument& document, int32_t withPixels) {
    if (document.path().empty()) return 0;
    const auto file = OpenUnshared(document.path().c_str());
    if (!file) return 0;
    uint8_t header[kTemHeaderBytes];
    if (!ReadAll(*file, header, sizeof header)) return 0;
    const uint32_t dataOffset = Le32(header);
    if (dataOffset > kTemRowsAfterHeader && !file->Seek(dataOffset)) return 0;
    const int32_t width = Le16(header + 5);
    const int32_t height = Le16(header + 7);
    const int64_t size = RawRasterBytes(width, height);
    if (size < 0) return 0;

    const ImageDesc layout = DocumentLayout(width, height);
    document.Describe(layout);
    if (!withPixels) return 1;
    platform::PageBuffer raster = platform::PageBuffer::Allocate(static_cast<size_t>(size));
    if (!Obtained(raster, size)) return 0;
    // Rows the file does not hold stay zero (black).
    file->Read(raster.data(), static_cast<size_t>(size));
    document.Take(layout, std::move(raster));
    return 1;
}

}  // namespace imageio3
