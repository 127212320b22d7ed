// Binary protocol shared by every module of the family: the object layout, the
// slot-indexed operation table and the one helper that calls slot N of an object.
#pragma once

#include <cstdint>

// Every slot is a member function in the platform compiler's form: on 32-bit
// Windows the object travels in ECX and the callee pops the arguments. Slot
// function types and the functions put into tables carry this; elsewhere it is
// the plain C calling form.
#if defined(_WIN32) && defined(__i386__)
#define IMAGEIO3_SLOT __attribute__((thiscall))
#else
#define IMAGEIO3_SLOT
#endif

namespace imageio3 {

using ModuleHandle = void*;
using Slot = void (*)();

// First member of every component object. Sibling objects built here carry an
// explicit table of function pointers indexed by slot, so no compiler's vtable
// layout is relied on.
struct ComponentBase {
    const Slot* table;
    ModuleHandle moduleHandle;
    int32_t refCount;
};

// Slots 0 to 2 of every table.
enum BaseSlot : int { kSlotDestroy = 0, kSlotAddRef = 1, kSlotRelease = 2 };

using DestroyFn = void* IMAGEIO3_SLOT(ComponentBase* self, uint32_t flags);  // flags bit 0: free the memory
using AddRefFn = uint32_t IMAGEIO3_SLOT(ComponentBase* self);
using ReleaseFn = ModuleHandle IMAGEIO3_SLOT(ComponentBase* self);

// The module's only export.
using CreateClassOnceFn = ComponentBase*(ModuleHandle module);
inline constexpr const char kCreateClassOnceName[] = "CreateClassOnce";

// Calls slot `slot` of `object`; Fn is the function type both sides declare for it.
template <typename Fn, typename... Args>
auto CallSlot(ComponentBase* object, int slot, Args... args) {
    return reinterpret_cast<Fn*>(object->table[slot])(object, args...);
}

}  // namespace imageio3
