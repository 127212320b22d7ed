#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

TEST(ShowMessage, DefaultSinkWritesOneErrorLineOnStandardError) {
    testing::internal::CaptureStderr();
    platform::ShowMessage("Can not Open this File!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can not Open this File!\n");
}

TEST(ShowMessage, ACapturingSinkReceivesTheTextsAndRestoresThePreviousSink) {
    {
        testsupport::MessageCapture outer;
        {
            testsupport::MessageCapture inner;
            platform::ShowMessage("Memory too small");
            EXPECT_EQ(inner.messages(), std::vector<std::string>{"Memory too small"});
        }
        platform::ShowMessage("Create DICOM dll failure.");
        EXPECT_EQ(outer.messages(), std::vector<std::string>{"Create DICOM dll failure."});
    }
    testing::internal::CaptureStderr();
    platform::ShowMessage("x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: x\n");
}

TEST(SetMessageSink, ReturnsThePreviousSinkAndEmptyRestoresTheDefault) {
    int calls = 0;
    auto previous = platform::SetMessageSink([&](const char*) { ++calls; });
    EXPECT_FALSE(previous);
    platform::ShowMessage("a");
    auto mine = platform::SetMessageSink({});
    ASSERT_TRUE(mine);
    mine("b");
    EXPECT_EQ(calls, 2);
    testing::internal::CaptureStderr();
    platform::ShowMessage("c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: c\n");
}

}  // namespace
