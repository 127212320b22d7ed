/*
 * Checks that a message goes to the sink installed last and that the earlier sink returns
 * afterwards. The sink is shared state, so a test that sets one has to put the default back.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

TEST(ShowMessage, ACapturingSinkReceivesTheTextsAndRestoresThePreviousSink) {
    testsupport::MessageCapture outer;
    {
        testsupport::MessageCapture inner;
        platform::ShowMessage("Memory too small");
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"Memory too small"});
    }
    platform::ShowMessage("Create DICOM dll failure.");
    EXPECT_EQ(outer.messages(), std::vector<std::string>{"Create DICOM dll failure."});
}

TEST(SetMessageSink, ReturnsThePreviousSinkAndEmptyRestoresTheDefault) {
    int calls = 0;
    auto previous = platform::SetMessageSink([&](const char*) { ++calls; });
    // An empty function stands for the default sink.
    EXPECT_FALSE(previous);
    platform::ShowMessage("a");
    auto mine = platform::SetMessageSink({});
    ASSERT_TRUE(mine);
    // Calls the returned sink directly: one call from "a" and one from here make two.
    mine("b");
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(platform::SetMessageSink({})) << "the default sink is back";
}

}  // namespace
