// Layer: protocol, above platform; the sibling modules link it too. May use the
// contract and platform.
//
// The family's component protocol: base slots, construction and the deleting
// destructor shared by every component class, and the loader of sibling modules.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "imageio3/component_abi.h"

namespace imageio3 {

uint32_t IMAGEIO3_SLOT BaseAddRef(ComponentBase* self);
ModuleHandle IMAGEIO3_SLOT BaseRelease(ComponentBase* self);

// Table of a plain ComponentBase: what an object is reset to after its teardown.
const Slot* BaseTable();

inline void InitComponent(ComponentBase& base, const Slot* table, ModuleHandle module) {
    base.table = table;
    base.moduleHandle = module;
    base.refCount = 1;
}

// Slot 0 for a component class T deriving from ComponentBase and created with new.
template <class T>
void* IMAGEIO3_SLOT DeletingDestructor(ComponentBase* self, uint32_t flags) {
    T* object = static_cast<T*>(self);
    const ComponentBase saved = *self;
    object->~T();
    auto* base = new (static_cast<void*>(object)) ComponentBase{BaseTable(), saved.moduleHandle,
                                                                 saved.refCount};
    if (flags & 1) ::operator delete(static_cast<void*>(object), sizeof(T));
    return base;
}

// A table entry for a function of exactly the slot's type Fn, calling form
// included: a function of another type or form does not convert.
template <typename Fn>
Slot AsSlot(std::type_identity_t<Fn>* function) {
    return reinterpret_cast<Slot>(function);
}

}  // namespace imageio3
