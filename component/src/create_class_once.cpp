/*
 * Creates an ImageIO on the default services; a null module or any exception during construction
 * gives null.
 */
#include <new>

#include "component/image_io.h"

// The module's only export.
extern "C" __attribute__((visibility("default"))) imageio3::ComponentBase* CreateClassOnce(
    imageio3::ModuleHandle module) {
    if (!module) return nullptr;
    try {
        return new imageio3::ImageIO(module, imageio3::Services::Default());
    } catch (...) {
        return nullptr;
    }
}
