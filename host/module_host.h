// Beside the stack: the reference host, which may use the contract alone
// (host/include) and reaches everything else through the loaded module.
//
// The reference host's hold on the module: loaded by file name, its ImageIO
// component created through CreateClassOnce and disposed of by the family protocol.
#pragma once

#include <string>

#include "imageio3/imageio3.h"

namespace host {

class ModuleHost {
public:
    // Loads imageio3 from the installed module folder or the build tree's ../lib,
    // both found from the program's own folder, else by name.
    ModuleHost();
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    explicit operator bool() const { return component_ != nullptr; }
    const std::string& error() const { return error_; }
    imageio3::ComponentBase* component() const { return component_; }

    template <typename Fn, typename... Args>
    auto Call(int slot, Args... args) const {
        return imageio3::CallSlot<Fn>(component_, slot, args...);
    }

private:
    void* module_ = nullptr;
    imageio3::ComponentBase* component_ = nullptr;
    std::string error_;
};

}  // namespace host
