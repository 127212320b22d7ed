/*
 * Implements the component that the doubles share, driven by one control block per module. Create
 * builds a DoubleObject over a slot table, and slot functions log themselves with Record and then
 * take their answer from ResultFor, which relies on that order. MakePicture builds a patterned
 * raster at the configured size and then lets ApplyClaims falsify the descriptor. The control
 * block is static, so the log and the live object count can still be read after an object is
 * destroyed.
 */
#include "double_common.h"

#include <algorithm>
#include <new>

namespace doubles {

Control& TheControl() {
    static Control control{};
    return control;
}

RecordedCall& Record(int32_t slot, const char* path, std::initializer_list<int64_t> args) {
    Control& control = TheControl();
    static RecordedCall overflow;
    // Calls beyond kMaxCalls land in a scratch entry that is overwritten, while callCount keeps
    // growing. Readers of the log must therefore limit their index.
    RecordedCall& call = control.callCount < kMaxCalls ? control.calls[control.callCount] : overflow;
    ++control.callCount;
    call = RecordedCall{};
    call.slot = slot;
    std::copy_n(args.begin(), std::min<size_t>(args.size(), 8), call.args);
    // The entry was just zeroed, so copying at most 299 bytes leaves a terminating zero.
    if (path) std::strncpy(call.path, path, kPathBytes - 1);
    return call;
}

int32_t ResultFor(int32_t slot) {
    const Control& control = TheControl();
    // The current call is already logged, so it is left out by the - 1. On the third call of a
    // slot, earlier is 2 and laterResults answers.
    const int32_t limit = std::min(control.callCount - 1, kMaxCalls);
    int32_t earlier = 0;
    for (int32_t i = 0; i < limit; ++i) earlier += control.calls[i].slot == slot;
    return earlier ? control.laterResults[slot] : control.results[slot];
}

DoubleObject::DoubleObject(imageio3::ModuleHandle module, const imageio3::Slot* slots) {
    imageio3::InitComponent(*this, slots, module);
    ++TheControl().liveObjects;
}

DoubleObject::~DoubleObject() { --TheControl().liveObjects; }

imageio3::ImageDesc* DoubleObject::MakePicture() {
    const Control& control = TheControl();
    desc = imageio3::ImageDesc{};
    desc.width = control.width;
    desc.height = control.height;
    // Rounds the row up to an even byte count: 5 pixels give 15, then 16, while 6 pixels stay at
    // 18.
    desc.stride = (control.width * 3 + 1) & ~1;
    desc.planes = 1;
    desc.bitsPerPixel = 24;
    // A negative height allocates nothing, and FillPattern's loop then does not run either.
    pixels.assign(static_cast<size_t>(desc.stride) * static_cast<size_t>(std::max(desc.height, 0)), 0);
    FillPattern(pixels.data(), desc.stride, desc.height);
    desc.bits = pixels.empty() ? nullptr : pixels.data();
    // Claims come last so that the pixels keep the true size. The returned record stays valid
    // until the next MakePicture or the object's destruction.
    ApplyClaims(desc);
    return &desc;
}

DoubleObject& Self(imageio3::ComponentBase* self) { return *static_cast<DoubleObject*>(self); }

void* IMAGEIO3_SLOT Destroy(imageio3::ComponentBase* self, uint32_t flags) {
    Record(imageio3::kSlotDestroy, nullptr, {flags});
    const Control& control = TheControl();
    // The hook runs while the object still exists and is still counted in liveObjects.
    if (control.onDestroy) control.onDestroy(control.onDestroyContext);
    return imageio3::DeletingDestructor<DoubleObject>(self, flags);
}

uint32_t IMAGEIO3_SLOT AddRef(imageio3::ComponentBase* self) {
    Record(imageio3::kSlotAddRef);
    return imageio3::BaseAddRef(self);
}

imageio3::ModuleHandle IMAGEIO3_SLOT Release(imageio3::ComponentBase* self) {
    Record(imageio3::kSlotRelease);
    return imageio3::BaseRelease(self);
}

Table::Table(std::initializer_list<std::pair<int, imageio3::Slot>> own) {
    slots[imageio3::kSlotDestroy] = imageio3::AsSlot<imageio3::DestroyFn>(&Destroy);
    slots[imageio3::kSlotAddRef] = imageio3::AsSlot<imageio3::AddRefFn>(&AddRef);
    slots[imageio3::kSlotRelease] = imageio3::AsSlot<imageio3::ReleaseFn>(&Release);
    // Own entries are written after the base slots and would replace them on the same index.
    // Indexes must stay below kMaxSlots; slots not listed remain null.
    for (const auto& [slot, function] : own) slots[slot] = function;
}

imageio3::ComponentBase* Create(imageio3::ModuleHandle module, const Table& table) {
    if (!module || TheControl().createReturnsNull) return nullptr;
    return new (std::nothrow) DoubleObject(module, table.slots);
}

void ApplyClaims(imageio3::ImageDesc& desc) {
    const Control& control = TheControl();
    // Zero means no claim, so a double cannot claim a field to be 0.
    if (control.claimWidth) desc.width = control.claimWidth;
    if (control.claimHeight) desc.height = control.claimHeight;
    if (control.claimStride) desc.stride = control.claimStride;
    if (control.claimReserved) desc.reserved = control.claimReserved;
    if (control.claimPlanes) desc.planes = control.claimPlanes;
    if (control.claimBitsPerPixel) desc.bitsPerPixel = control.claimBitsPerPixel;
}

void FillPattern(uint8_t* bits, int64_t stride, int64_t height) {
    const uint8_t seed = TheControl().pixelSeed;
    for (int64_t row = 0; row < height; ++row)
        for (int64_t column = 0; column < stride; ++column)
            bits[row * stride + column] = PatternByte(seed, row, column);
}

bool AllZero(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

int64_t Checksum(const uint8_t* data, size_t size) {
    uint64_t sum = 1469598103934665603ull;
    // Unsigned arithmetic wraps by definition, and the multiplication after each byte makes the
    // sum depend on byte order. An empty range returns the start value.
    for (size_t i = 0; i < size; ++i) sum = (sum ^ data[i]) * 1099511628211ull;
    return static_cast<int64_t>(sum);
}

int64_t Addr(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace doubles
