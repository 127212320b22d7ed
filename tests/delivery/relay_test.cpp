// RelayFile: Open and a fit or fill Read into a raster of the asked size, handed
// to relay3 with the two values passed through.
#include "protocol/sibling_slots.h"
#include "delivery/relay.h"
#include "read_fixture.h"

namespace {

using namespace imageio3;
namespace relay = siblings::relay;
namespace resample = siblings::resample;

// Drives the file relay of an ImageIO through its numbered slot, with doubles in place of the
// graphic reader, the resampler and the receiver. The fixture makes the source picture 40 by 20,
// and the Relay helper packs the asked size and two fixed pass-through values into the slot call.
// The tests then read the calls the doubles recorded, so what reached the receiver is judged from
// observed arguments. A failure shows as a zero result together with an empty list of receiver
// calls.
class RelayTest : public deliverytest::ReadFixture {
protected:
    RelayTest() {
        graphic_.control().width = 40;
        graphic_.control().height = 20;
    }
    int32_t Relay(const char* path, int32_t width, int32_t height, int32_t fill) {
        const int32_t size[2] = {width, height};
        return CallSlot<RelayFileFn>(io_.get(), kSlotRelayFile, path, size, int32_t{-7}, int32_t{0x12345678}, fill,
                                     int32_t{0});
    }
    testsupport::DoubleModule relay_{relay::kFile};
};

TEST_F(RelayTest, FitsForFillZeroFillsOtherwiseAndPassesTheValuesThrough) {
    relay_.SetResult(relay::kReceiveRaster, 0x1FE);
    // Fill 0 scales by the smaller ratio and 7 by the larger. For 40 by 20 into 21 by 20 the
    // ratios are 0.525 and 1, so the fit asks the resampler for 21 by 10 and the fill for 40 by
    // 20.
    for (int32_t fill : {0, 7}) {
        // The receiver's result was set to 0x1FE, so 0xFE shows that the upper bits are dropped
        // and that the byte is not sign-extended to a negative number.
        EXPECT_EQ(Relay(path_.string().c_str(), 21, 20, fill), 0xFE) << "the receiver's byte, widened";
        const auto target = resampler_.CallsOf(resample::kSetTarget).back();
        EXPECT_EQ(target.args[0], fill ? 40 : 21);
        EXPECT_EQ(target.args[1], fill ? 20 : 10) << "21 / 40 in single precision is below 0.525";
        const auto received = relay_.CallsOf(relay::kReceiveRaster).back();
        EXPECT_EQ(received.args[1], -7);
        EXPECT_EQ(received.args[2], 0x12345678);
        EXPECT_EQ(received.observed[0], 21);
        EXPECT_EQ(received.observed[1], 20);
        EXPECT_EQ(received.observed[2], 64) << "even stride of 21 pixels";
    }
    EXPECT_EQ(relay_.control().liveObjects, 0);
    // The relayed picture stays open: a read as it is loads it once more.
    const size_t loads = Loads();
    ImageDesc noBits{0, 40, 20, 120, 1, 24, nullptr};
    EXPECT_EQ(ReadWith(0, 0, &noBits, nullptr), 1);
    EXPECT_EQ(Loads(), loads + 1);
    EXPECT_STREQ(graphic_.CallsOf(siblings::graphic::kReadGraphic).back().path, path_.string().c_str());
}

// The receiver gets the descriptor Open filled, only its size, stride and bits
// replaced: reserved, planes and bitsPerPixel are the header's.
TEST_F(RelayTest, TheReceiverGetsTheHeadersOtherFields) {
    // None of these is the usual 0, 1 or 24, so a descriptor rebuilt from defaults would be
    // noticed.
    graphic_.control().claimReserved = 7;
    graphic_.control().claimPlanes = 3;
    graphic_.control().claimBitsPerPixel = 32;
    ASSERT_EQ(Relay(path_.string().c_str(), 21, 20, 0), 1);
    const auto received = relay_.CallsOf(relay::kReceiveRaster).back();
    EXPECT_EQ(received.observed[0], 21);
    EXPECT_EQ(received.observed[2], 64);
    EXPECT_EQ(received.observed[4], 7);
    EXPECT_EQ(received.observed[5], 3);
    EXPECT_EQ(received.observed[6], 32);
}

TEST_F(RelayTest, FailuresReturnZeroWithoutReachingTheReceiver) {
    EXPECT_EQ(Relay((folder_ / "missing.qgf").string().c_str(), 20, 20, 0), 0);
    EXPECT_EQ(Relay(path_.string().c_str(), 0, 20, 0), 0);
    EXPECT_EQ(Relay(path_.string().c_str(), 20, -3, 1), 0);
    // Both sides are positive, but a row of 0x7FFFFFFF pixels at three bytes each is already too
    // long for a 32-bit stride.
    EXPECT_EQ(Relay(path_.string().c_str(), 0x7FFFFFFF, 0x7FFFFFFF, 1), 0);
    EXPECT_EQ(CallSlot<RelayFileFn>(io_.get(), kSlotRelayFile, path_.string().c_str(), static_cast<const int32_t*>(nullptr),
                                    0, 0, 0, 0),
              0);
    graphic_.SetResult(siblings::graphic::kReadGraphic, 0);
    EXPECT_EQ(Relay(path_.string().c_str(), 20, 20, 0), 0) << "the open fails";
    // Checked once at the end, so it covers every failing call above.
    EXPECT_TRUE(relay_.CallsOf(relay::kReceiveRaster).empty());
}

TEST_F(RelayTest, MissingReceiverOrResamplerGivesZero) {
    testsupport::MessageCapture messages;
    relay_.control().createReturnsNull = 1;
    EXPECT_EQ(Relay(path_.string().c_str(), 20, 20, 0), 0);
    EXPECT_TRUE(messages.messages().empty()) << "no message for a missing receiver";

    // With the receiver available again, the next zero comes from the resampler.
    relay_.control().createReturnsNull = 0;
    io_ = std::make_unique<ImageIO>(nullptr, testsupport::ScriptedServices(script_));  // keeps no resampler yet
    resampler_.control().createReturnsNull = 1;
    EXPECT_EQ(Relay(path_.string().c_str(), 20, 20, 0), 0);
    EXPECT_EQ(messages.messages(), std::vector<std::string>{"Create resample3.dll failed."});
    EXPECT_TRUE(relay_.CallsOf(relay::kReceiveRaster).empty());
}

}  // namespace
