// resample3.dll holds thread-local state in zimg: its scaling keeps that state
// from holding the DLL, so the last release unloads it, as it unloads every other
// module, and no host thread's end has to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "test_support.h"

namespace {

namespace resample = imageio3::siblings::resample;

TEST(Resample3Module, TheLastReleaseAfterAScalingUnloadsIt) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    std::vector<uint8_t> from(8 * 6 * 3, 0x40), to(4 * 3 * 3, 0);
    imageio3::ImageDesc source{0, 8, 6, 24, 1, 24, from.data()};
    imageio3::ImageDesc destination{0, 4, 3, 12, 1, 24, to.data()};
    {
        const imageio3::ComponentRef resampler = imageio3::ComponentRef::Load(resample::kFile);
        ASSERT_TRUE(resampler);
        int32_t width = 0, height = 0;
        ASSERT_EQ(resampler.Call<resample::SetTargetFn>(resample::kSetTarget, 4, 3, int32_t{0}, &width, &height), 1);
        ASSERT_EQ(resampler.Call<resample::ResampleFn>(resample::kResample, &source, &destination), 1);
    }
    EXPECT_EQ(to, std::vector<uint8_t>(to.size(), 0x40));
    EXPECT_FALSE(testsupport::ResidentInProcess(testsupport::LibDir() / "resample3.dll"));
}

}  // namespace
