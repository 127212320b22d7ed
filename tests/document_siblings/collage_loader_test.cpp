// Collage documents through collage3: the component is loaded once, kept by the
// document through its reads and released with it; the tag is checked only for
// a nonzero expected tag.
#include <gtest/gtest.h>

#include "protocol/sibling_slots.h"
#include "sibling_fixture.h"

namespace {

using namespace imageio3;
using namespace siblingtest;
namespace collage = siblings::collage;

// Sets up a 7 x 3 picture with pattern seed 5. Seven pixels of three bytes make 21, rounded up to
// the even stride of 22 that the layout checks expect. The default tag only matters once a request
// passes a nonzero expected tag.
class CollageDocument : public OneSibling {
protected:
    CollageDocument() : OneSibling(collage::kFile, 7, 3, 5) { sibling_.control().tag = 0x2468; }
};

TEST_F(CollageDocument, OneComponentServesInfoAndLoadUntilTheDocumentGoes) {
    auto document = Attached("album.qyy");
    ASSERT_TRUE(document);
    // Counters are compared as differences, so loads made before this point do not disturb the
    // counts.
    const auto before = platform::ReadCounters();

    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    EXPECT_TRUE(HasLayout(document->desc(), 7, 3, 22));
    EXPECT_EQ(document->desc().bits, nullptr);
    ASSERT_EQ(document->Load(PlainLoad()), 1);
    EXPECT_TRUE(HasLayout(document->desc(), 7, 3, 22));
    EXPECT_TRUE(HoldsPattern(document->desc(), 5));
    ASSERT_EQ(document->ReadInfo(0, 0), 1);
    EXPECT_EQ(document->desc().bits, nullptr) << "a header read keeps no raster";

    EXPECT_EQ(sibling_.Slots(),
              (std::vector<int32_t>{collage::kReadCollage, collage::kReadCollage, collage::kReadCollage}))
        << "no tag query without an expected tag, no release while the document lives";
    for (const auto& call : sibling_.CallsOf(collage::kReadCollage))
        EXPECT_STREQ(call.path, document->path().c_str());
    EXPECT_EQ(sibling_.control().liveObjects, 1);
    // Three requests but one load: the later two reuse the component that the first one brought
    // in.
    EXPECT_EQ(ModuleLoads() - before.moduleLoads, 1u);

    // The destroy call can only be looked for after the document is gone; until then the live
    // count must stay at 1.
    document.reset();
    EXPECT_EQ(sibling_.control().liveObjects, 0);
    EXPECT_EQ(sibling_.Slots().back(), kSlotDestroy);
    EXPECT_EQ(platform::ReadCounters().moduleUnloads - before.moduleUnloads, 1u);
}

TEST_F(CollageDocument, ADocumentWithoutCollageWorkUnloadsNothing) {
    // Taken before attaching, so the difference covers attaching as well as destroying. Neither
    // may touch the component when no request was made.
    const auto before = platform::ReadCounters();
    Attached("album.qcv").reset();
    EXPECT_EQ(platform::ReadCounters().moduleUnloads, before.moduleUnloads);
    EXPECT_TRUE(sibling_.Slots().empty());
}

// The expected tag has 16 bits while the component reports 32. The result is what ReadInfo
// returns, and it also tells whether the collage is read at all.
struct TagCase {
    const char* name;
    uint16_t expectedTag;
    int32_t documentTag;
    int32_t result;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class CollageTag : public CollageDocument, public testing::WithParamInterface<TagCase> {};

TEST_P(CollageTag, DecidesTheInfoRequest) {
    const TagCase c = GetParam();
    // Replaces the tag set by the fixture's constructor, and has to happen before the request that
    // queries it.
    sibling_.control().tag = c.documentTag;
    auto document = Attached("album.qyz");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->ReadInfo(0, c.expectedTag), c.result);
    const auto query = sibling_.CallsOf(collage::kGetCollageTag).at(0);
    EXPECT_EQ(query.observed[0], 0) << "tag set to 0 first";
    EXPECT_STREQ(query.path, document->path().c_str());
    // A refused tag stops the request before the collage is read, so no read call is recorded
    // then.
    EXPECT_EQ(sibling_.CallsOf(collage::kReadCollage).size(), c.result ? 1u : 0u);
    EXPECT_EQ(sibling_.control().liveObjects, 1) << "kept also after a refusal";

    // Drops the calls of the info request, so the list below shows the load alone: one read, no
    // tag query, even where the tag was just refused.
    sibling_.ClearCalls();
    EXPECT_EQ(document->Load(PlainLoad()), 1) << "the full load checks no tag";
    EXPECT_EQ(sibling_.Slots(), (std::vector<int32_t>{collage::kReadCollage}));
}

// Only the low 16 bits count: 0x7FFF2468 ends in 0x2468 and passes, while 0x24680000 ends in
// 0x0000 and fails although its high half matches.
INSTANTIATE_TEST_SUITE_P(Tags, CollageTag,
                         testing::Values(TagCase{"Equal", 0x2468, 0x2468, 1},
                                         TagCase{"HighBitsIgnored", 0x2468, 0x7FFF2468, 1},
                                         TagCase{"Different", 0x2468, 0x2469, 0},
                                         TagCase{"DifferentLowBits", 0x2468, 0x24680000, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// Success is exactly 1. The values 2 and -1 would pass a plain nonzero test, so they guard the
// strict comparison.
class CollageAnswer : public CollageDocument, public testing::WithParamInterface<int32_t> {};

TEST_P(CollageAnswer, OtherThanOneFailsAndKeepsTheComponent) {
    sibling_.SetResult(collage::kReadCollage, GetParam());
    auto document = Attached("album.qyy");
    ASSERT_TRUE(document);

    EXPECT_EQ(document->ReadInfo(0, 0), 0);
    EXPECT_EQ(document->Load(PlainLoad()), 0);
    EXPECT_EQ(document->desc().width, 0);
    EXPECT_EQ(document->desc().bits, nullptr);
    EXPECT_EQ(sibling_.control().liveObjects, 1) << "the component stays with the document";
}

INSTANTIATE_TEST_SUITE_P(Results, CollageAnswer, testing::Values(0, 2, -1));

}  // namespace
