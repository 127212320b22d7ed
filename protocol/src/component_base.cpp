#include "protocol/component_base.h"

namespace imageio3 {
namespace {

void* PlainDestroy(ComponentBase* self, uint32_t flags) {
    if (flags & 1) ::operator delete(static_cast<void*>(self), sizeof(ComponentBase));
    return self;
}

}  // namespace

uint32_t BaseAddRef(ComponentBase* self) {
    ++self->refCount;
    return 1;
}

ModuleHandle BaseRelease(ComponentBase* self) {
    return --self->refCount == 0 ? self->moduleHandle : nullptr;
}

const Slot* BaseTable() {
    static const Slot kTable[] = {AsSlot(&PlainDestroy), AsSlot(&BaseAddRef), AsSlot(&BaseRelease)};
    return kTable;
}

}  // namespace imageio3
