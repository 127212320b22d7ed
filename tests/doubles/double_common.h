// Shared by the eight doubles: the control block, call recording and the object.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "protocol/component_base.h"
#include "double_control.h"
#include "imageio3/imageio3.h"

namespace doubles {

Control& TheControl();

// Appends a call to the log and returns it, so the caller can add observations.
RecordedCall& Record(int32_t slot, const char* path = nullptr, std::initializer_list<int64_t> args = {});
// The answer for this call of `slot` (first or later).
int32_t ResultFor(int32_t slot);

// Every double's component: the base, plus pixels and a descriptor it owns.
struct DoubleObject : imageio3::ComponentBase {
    DoubleObject(imageio3::ModuleHandle module, const imageio3::Slot* slots);
    ~DoubleObject();
    DoubleObject(const DoubleObject&) = delete;
    DoubleObject& operator=(const DoubleObject&) = delete;

    // A record of the configured size in document layout over a pattern raster.
    imageio3::ImageDesc* MakePicture();

    imageio3::ImageDesc desc{};
    std::vector<uint8_t> pixels;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
};

DoubleObject& Self(imageio3::ComponentBase* self);

// Slots 0 to 2, recorded.
void* IMAGEIO3_SLOT Destroy(imageio3::ComponentBase* self, uint32_t flags);
uint32_t IMAGEIO3_SLOT AddRef(imageio3::ComponentBase* self);
imageio3::ModuleHandle IMAGEIO3_SLOT Release(imageio3::ComponentBase* self);

// A table of kMaxSlots entries: the three base slots and the double's own.
struct Table {
    imageio3::Slot slots[kMaxSlots] = {};
    Table(std::initializer_list<std::pair<int, imageio3::Slot>> own);
};

// CreateClassOnce for a double whose table is `table`.
imageio3::ComponentBase* Create(imageio3::ModuleHandle module, const Table& table);

// Applies the control block's claims to a descriptor the double hands out or fills.
void ApplyClaims(imageio3::ImageDesc& desc);

void FillPattern(uint8_t* bits, int64_t stride, int64_t height);
bool AllZero(const void* data, size_t size);
int64_t Checksum(const uint8_t* data, size_t size);
int64_t Addr(const void* pointer);

}  // namespace doubles

#define DOUBLE_EXPORTS(table)                                                                      \
    extern "C" __attribute__((visibility("default"))) imageio3::ComponentBase* CreateClassOnce(    \
        imageio3::ModuleHandle module) {                                                           \
        return doubles::Create(module, table);                                                     \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) doubles::Control* DoubleControl() {          \
        return &doubles::TheControl();                                                             \
    }
