// Loading and disposing of sibling components by file name.
#pragma once

#include <utility>

#include "imageio3/component_abi.h"

namespace imageio3 {

// Loads the module, creates its object; null (with nothing left loaded) on any failure.
ComponentBase* LoadComponent(const char* fileName);
// Gives up the one reference; on the last, destroys the object, then unloads its module.
int32_t ReleaseComponent(ComponentBase* component);
// The same for the page-document component, whose slot 52 runs between Release
// and the destructor.
int32_t ReleasePageComponent(ComponentBase* component);

// Sole owner of a loaded sibling component.
class ComponentRef {
public:
    enum class Kind { Common, Page };

    ComponentRef() = default;
    explicit ComponentRef(ComponentBase* component, Kind kind = Kind::Common)
        : component_(component), kind_(kind) {}
    static ComponentRef Load(const char* fileName, Kind kind = Kind::Common) {
        return ComponentRef(LoadComponent(fileName), kind);
    }
    ComponentRef(ComponentRef&& other) noexcept
        : component_(std::exchange(other.component_, nullptr)), kind_(other.kind_) {}
    ComponentRef& operator=(ComponentRef&& other) noexcept {
        if (this != &other) {
            Reset();
            component_ = std::exchange(other.component_, nullptr);
            kind_ = other.kind_;
        }
        return *this;
    }
    ComponentRef(const ComponentRef&) = delete;
    ComponentRef& operator=(const ComponentRef&) = delete;
    ~ComponentRef() { Reset(); }

    void Reset() {
        if (!component_) return;
        ComponentBase* component = std::exchange(component_, nullptr);
        if (kind_ == Kind::Page)
            ReleasePageComponent(component);
        else
            ReleaseComponent(component);
    }
    ComponentBase* get() const { return component_; }
    explicit operator bool() const { return component_ != nullptr; }

    template <typename Fn, typename... Args>
    auto Call(int slot, Args... args) const {
        return CallSlot<Fn>(component_, slot, args...);
    }

private:
    ComponentBase* component_ = nullptr;
    Kind kind_ = Kind::Common;
};

}  // namespace imageio3
