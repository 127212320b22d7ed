/*
 * Brings a sibling module into the process with the component its exported factory creates, and
 * takes both down again once release hands back a module handle. A module that yields no component
 * is unloaded at once.
 */
#include "protocol/loader.h"

#include "platform/platform.h"

namespace imageio3 {
namespace {

constexpr int kPageShutdownSlot = 52;
using ShutdownFn = int32_t IMAGEIO3_SLOT(ComponentBase*);

int32_t Dispose(ComponentBase* component, bool pageVariant) {
    if (!component) return 1;
    // A null handle leaves the component and its module in place.
    ModuleHandle module = CallSlot<ReleaseFn>(component, kSlotRelease);
    if (module) {
        if (pageVariant) CallSlot<ShutdownFn>(component, kPageShutdownSlot);
        CallSlot<DestroyFn>(component, kSlotDestroy, uint32_t{1});
        // The unload comes last, because the slot functions called above may lie in this module.
        platform::UnloadModule(module);
    }
    return 1;
}

}  // namespace

ComponentBase* LoadComponent(const char* fileName) {
    if (!fileName) return nullptr;
    ModuleHandle module = platform::LoadModule(fileName);
    if (!module) return nullptr;
    auto* create = reinterpret_cast<CreateClassOnceFn*>(platform::FindExport(module, kCreateClassOnceName));
    ComponentBase* component = create ? create(module) : nullptr;
    if (!component) platform::UnloadModule(module);
    return component;
}

int32_t ReleaseComponent(ComponentBase* component) { return Dispose(component, false); }

int32_t ReleasePageComponent(ComponentBase* component) { return Dispose(component, true); }

}  // namespace imageio3
