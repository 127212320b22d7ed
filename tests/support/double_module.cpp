/*
 * Loads a test double's library, finds its exported control function and works on the control
 * block that function returns. The constructor resets the block so that a test starts from known
 * answers, and the other methods read or write it directly. Calls are recorded in the block, and
 * the accessors copy them out.
 */
#include "double_module.h"

#include <algorithm>
#include <stdexcept>

#include "system.h"
#include "test_support.h"

namespace testsupport {

DoubleModule::DoubleModule(const std::string& familyName) {
    // "sheet3.dll" becomes "sheet3" plus the platform's module suffix; a name without a dot is
    // used whole, since rfind then gives npos.
    const std::string stem = familyName.substr(0, familyName.rfind('.'));
    const auto path = DoublesDir() / (stem + kModuleSuffix);
    library_ = system::OpenLibrary(path);
    if (!library_) throw std::runtime_error("cannot load double " + path.string());
    auto* get = reinterpret_cast<doubles::DoubleControlFn*>(system::LibrarySymbol(library_, doubles::kControlExport));
    if (!get) throw std::runtime_error("double without control block: " + path.string());
    control_ = get();
    *control_ = doubles::Control{};
    // Must follow the reset above, which would otherwise wipe these values: every slot answers 1
    // until a test calls SetResult.
    std::fill(std::begin(control_->results), std::end(control_->results), 1);
    std::fill(std::begin(control_->laterResults), std::end(control_->laterResults), 1);
    control_->width = 4;
    control_->height = 3;
}

DoubleModule::~DoubleModule() {
    if (library_) system::CloseLibrary(library_);
}

void DoubleModule::SetResult(int slot, int32_t result) {
    // Both arrays are written so that the first and the later answers agree. The slot isn't
    // range-checked.
    control_->results[slot] = result;
    control_->laterResults[slot] = result;
}

std::vector<int32_t> DoubleModule::Slots() const {
    std::vector<int32_t> slots;
    // The clamp keeps the loop inside the recorded array even when callCount is larger than
    // kMaxCalls.
    for (int32_t i = 0; i < std::min(control_->callCount, doubles::kMaxCalls); ++i)
        slots.push_back(control_->calls[i].slot);
    return slots;
}

std::vector<doubles::RecordedCall> DoubleModule::CallsOf(int slot) const {
    std::vector<doubles::RecordedCall> calls;
    for (int32_t i = 0; i < std::min(control_->callCount, doubles::kMaxCalls); ++i)
        if (control_->calls[i].slot == slot) calls.push_back(control_->calls[i]);
    return calls;
}

// Old records stay in the array, but Slots and CallsOf stop at callCount and no longer see them.
void DoubleModule::ClearCalls() { control_->callCount = 0; }

}  // namespace testsupport
