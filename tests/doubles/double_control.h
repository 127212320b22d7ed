// The control block every sibling test double exports as DoubleControl(): tests
// set what the double answers and read back the calls it received, in order.
#pragma once

#include <cstdint>

namespace doubles {

inline constexpr int kMaxSlots = 161;
inline constexpr int kMaxCalls = 256;
inline constexpr int kPathBytes = 300;

struct RecordedCall {
    int32_t slot;           // 0 destructor, 1 AddRef, 2 Release, then the sibling's own
    int64_t args[8];        // integer arguments, pointers as addresses
    char path[kPathBytes];  // the path argument, when the operation has one
    int64_t observed[8];    // what the double saw (per operation, see README.md)
};

struct Control {
    int32_t createReturnsNull;      // CreateClassOnce answers null
    int32_t results[kMaxSlots];     // answer of the first call of each slot
    int32_t laterResults[kMaxSlots];  // answer of every later call of that slot
    int32_t width;                  // the picture size the double reports
    int32_t height;
    int32_t tag;                    // collage tag
    uint32_t pixelDataSize;         // DICOM pixel data size; 0 = computed from width and height
    uint8_t pixelSeed;              // pixel pattern, see PatternByte
    void (*onDestroy)(void* context);  // called from the deleting destructor
    void* onDestroyContext;
    // A lying record: each nonzero claim replaces that field of the descriptor the
    // double hands out or fills in, while its pixels keep the true size.
    int32_t claimWidth;
    int32_t claimHeight;
    int32_t claimStride;
    int32_t claimReserved;
    int16_t claimPlanes;
    int16_t claimBitsPerPixel;
    int32_t claimOnPixelPass;  // grafdoc3: claim on the pixel pass instead of the size query

    int32_t callCount;
    RecordedCall calls[kMaxCalls];
    int32_t liveObjects;
};

// Byte `column` of row `row` of every raster a double produces.
inline uint8_t PatternByte(uint8_t seed, int64_t row, int64_t column) {
    return static_cast<uint8_t>(seed + row * 7 + column * 3);
}

using DoubleControlFn = Control*();
inline constexpr const char kControlExport[] = "DoubleControl";

}  // namespace doubles
