// resample3.dll holds thread-local state in zimg, which holds the DLL loaded until
// each thread that scaled has ended: the DLL stays loaded once it has been, so no
// host thread's end unloads it, which would deadlock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "test_support.h"

namespace {

namespace resample = imageio3::siblings::resample;

TEST(Resample3Module, AThreadThatScaledEndsAfterTheLastRelease) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    std::vector<uint8_t> from(8 * 6 * 3, 0x40), to(4 * 3 * 3, 0);
    int32_t scaled = -1;
    std::thread([&] {
        imageio3::ImageDesc source{0, 8, 6, 24, 1, 24, from.data()};
        imageio3::ImageDesc destination{0, 4, 3, 12, 1, 24, to.data()};
        const imageio3::ComponentRef resampler = imageio3::ComponentRef::Load(resample::kFile);
        if (!resampler) return;
        int32_t width = 0, height = 0;
        resampler.Call<resample::SetTargetFn>(resample::kSetTarget, 4, 3, int32_t{0}, &width, &height);
        scaled = resampler.Call<resample::ResampleFn>(resample::kResample, &source, &destination);
    }).join();
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(to, std::vector<uint8_t>(to.size(), 0x40));
    EXPECT_TRUE(testsupport::ResidentInProcess(testsupport::LibDir() / "resample3.dll"));
}

}  // namespace
