/*
 * Supplies the first three slots of a plain component; release hands back the module handle when
 * the count reaches zero, leaving destruction to the caller.
 */
#include "protocol/component_base.h"

namespace imageio3 {
namespace {

void* IMAGEIO3_SLOT PlainDestroy(ComponentBase* self, uint32_t flags) {
    // Without bit 0 the object's memory stays allocated.
    if (flags & 1) ::operator delete(static_cast<void*>(self), sizeof(ComponentBase));
    return self;
}

}  // namespace

uint32_t IMAGEIO3_SLOT BaseAddRef(ComponentBase* self) {
    ++self->refCount;
    return 1;
}

ModuleHandle IMAGEIO3_SLOT BaseRelease(ComponentBase* self) {
    return --self->refCount == 0 ? self->moduleHandle : nullptr;
}

const Slot* BaseTable() {
    static const Slot kTable[] = {AsSlot<DestroyFn>(&PlainDestroy), AsSlot<AddRefFn>(&BaseAddRef),
                                  AsSlot<ReleaseFn>(&BaseRelease)};
    return kTable;
}

}  // namespace imageio3
