// The default sink on POSIX: one line on standard error. (On Windows it is a
// message box, which a test cannot click away.)
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

TEST(ShowMessage, DefaultSinkWritesOneErrorLineOnStandardError) {
    testing::internal::CaptureStderr();
    platform::ShowMessage("Can not Open this File!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can not Open this File!\n");
}

TEST(ShowMessage, TheDefaultSinkIsBackOnceTheCaptureEnds) {
    {
        testsupport::MessageCapture capture;
        platform::ShowMessage("x");
    }
    testing::internal::CaptureStderr();
    platform::ShowMessage("x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: x\n");
}

TEST(SetMessageSink, EmptyRestoresTheStandardErrorLine) {
    platform::SetMessageSink([](const char*) {});
    platform::SetMessageSink({});
    testing::internal::CaptureStderr();
    platform::ShowMessage("c");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: c\n");
}

}  // namespace
