/*
 * Loads the module library, has its factory make the component, and undoes both in reverse. A
 * failed load leaves the loader's text in error_.
 */
#include "module_host.h"

#include "system/system.h"

namespace host {

ModuleHost::ModuleHost() {
    module_ = system::LoadModuleLibrary(error_);
    if (!module_) return;
    auto* create =
        reinterpret_cast<imageio3::CreateClassOnceFn*>(system::FindSymbol(module_, imageio3::kCreateClassOnceName));
    component_ = create ? create(module_) : nullptr;
    if (!component_) error_ = "the module created no ImageIO component";
}

ModuleHost::~ModuleHost() {
    // The component goes before the library, because its slots run code inside it. Destroy follows
    // only a non-zero Release.
    if (component_) {
        if (imageio3::CallSlot<imageio3::ReleaseFn>(component_, imageio3::kSlotRelease))
            imageio3::CallSlot<imageio3::DestroyFn>(component_, imageio3::kSlotDestroy, uint32_t{1});
    }
    if (module_) system::UnloadModuleLibrary(module_);
}

}  // namespace host
