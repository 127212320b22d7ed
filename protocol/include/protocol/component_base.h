// The family's component protocol: base slots, construction and the deleting
// destructor shared by every component class, and the loader of sibling modules.
#pragma once

#include <cstdint>
#include <new>

#include "imageio3/component_abi.h"

namespace imageio3 {

uint32_t BaseAddRef(ComponentBase* self);
ModuleHandle BaseRelease(ComponentBase* self);

// Table of a plain ComponentBase: what an object is reset to after its teardown.
const Slot* BaseTable();

inline void InitComponent(ComponentBase& base, const Slot* table, ModuleHandle module) {
    base.table = table;
    base.moduleHandle = module;
    base.refCount = 1;
}

// Slot 0 for a component class T deriving from ComponentBase and created with new.
template <class T>
void* DeletingDestructor(ComponentBase* self, uint32_t flags) {
    T* object = static_cast<T*>(self);
    const ComponentBase saved = *self;
    object->~T();
    auto* base = new (static_cast<void*>(object)) ComponentBase{BaseTable(), saved.moduleHandle,
                                                                 saved.refCount};
    if (flags & 1) ::operator delete(static_cast<void*>(object), sizeof(T));
    return base;
}

template <class T>
Slot AsSlot(T* function) {
    return reinterpret_cast<Slot>(function);
}

}  // namespace imageio3
