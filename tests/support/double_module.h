// A test's hold on one sibling test double: the double's library is kept loaded
// for the test (so its control block outlives the module's own loads and
// unloads), its control block reset on construction.
#pragma once

#include <string>
#include <vector>

#include "../doubles/double_control.h"

namespace testsupport {

class DoubleModule {
public:
    // familyName as the module loads it, e.g. "sheet3.dll".
    explicit DoubleModule(const std::string& familyName);
    ~DoubleModule();
    DoubleModule(const DoubleModule&) = delete;
    DoubleModule& operator=(const DoubleModule&) = delete;

    doubles::Control& control() { return *control_; }
    // Sets the answer of every call of `slot`.
    void SetResult(int slot, int32_t result);
    // The slots of the calls received so far, in order.
    std::vector<int32_t> Slots() const;
    // The calls of one slot, in order.
    std::vector<doubles::RecordedCall> CallsOf(int slot) const;
    void ClearCalls();

private:
    void* library_ = nullptr;
    doubles::Control* control_ = nullptr;
};

}  // namespace testsupport
