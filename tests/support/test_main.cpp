// Every test ends with page allocations equal to releases and module loads equal
// to unloads; a test that leaves either unbalanced fails.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class BalanceCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { start_ = platform::ReadCounters(); }
    void OnTestEnd(const testing::TestInfo&) override {
        const auto end = platform::ReadCounters();
        EXPECT_EQ(end.pageAllocs - start_.pageAllocs, end.pageFrees - start_.pageFrees)
            << "page memory allocated in this test was not all released";
        EXPECT_EQ(end.moduleLoads - start_.moduleLoads, end.moduleUnloads - start_.moduleUnloads)
            << "modules loaded in this test were not all unloaded";
    }
    platform::Counters start_{};
};

}  // namespace

// The sanitizer keeps its record of a module's dynamic TLS after the module is
// unloaded, and its leak scan at exit may then read the stale record and crash,
// depending only on where things happen to lie. Siblings are unloaded after every
// use, so that record is not kept.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto& listeners = testing::UnitTest::GetInstance()->listeners();
    auto* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new BalanceCheck);
    if (printer) listeners.Append(printer);
    return RUN_ALL_TESTS();
}
