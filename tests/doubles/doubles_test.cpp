// The doubles themselves: found through the search order, recorded, configurable.
#include <gtest/gtest.h>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using testsupport::DoubleModule;

class EveryDouble : public testing::TestWithParam<const char*> {};

TEST_P(EveryDouble, LoadsRecordsAndObeysItsControl) {
    // Set first, because the modules are looked up by file name below.
    testsupport::ScopedSearchPath path(testsupport::DoublesDir());
    DoubleModule fake(GetParam());
    ComponentBase* component = LoadComponent(GetParam());
    ASSERT_NE(component, nullptr);
    // The test and the loaded component share one control block, so the object made by
    // LoadComponent shows up in this count.
    EXPECT_EQ(fake.control().liveObjects, 1);
    ReleaseComponent(component);
    EXPECT_EQ(fake.control().liveObjects, 0);
    // Loading logs nothing: no AddRef appears, and a single Release leads to the destructor.
    EXPECT_EQ(fake.Slots(), (std::vector<int32_t>{kSlotRelease, kSlotDestroy}));

    fake.control().createReturnsNull = 1;
    EXPECT_EQ(LoadComponent(GetParam()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Siblings, EveryDouble,
                         testing::Values(siblings::sheet::kFile, siblings::dicom::kFile,
                                         siblings::mds::kFile, siblings::graphic::kFile,
                                         siblings::collage::kFile, siblings::figure::kFile,
                                         siblings::relay::kFile, siblings::resample::kFile));

TEST(Doubles, LaterCallsGetTheirOwnAnswer) {
    testsupport::ScopedSearchPath path(testsupport::DoublesDir());
    DoubleModule fake(siblings::graphic::kFile);
    // Only later answers are changed, so the first call still succeeds.
    fake.control().laterResults[siblings::graphic::kReadGraphic] = 0;
    ComponentRef component = ComponentRef::Load(siblings::graphic::kFile);
    ASSERT_TRUE(component);
    ImageDesc desc{};
    // A writable array, because the slot takes a char* and not a const char*.
    char path_[] = "x.qgf";
    EXPECT_EQ(component.Call<siblings::graphic::ReadGraphicFn>(siblings::graphic::kReadGraphic, path_, &desc), 1);
    EXPECT_EQ(desc.width, 4);
    // The double does not set bits, so this is a second size query. ResultFor now finds one
    // earlier ReadGraphic in the log and returns the 0 from laterResults.
    EXPECT_EQ(component.Call<siblings::graphic::ReadGraphicFn>(siblings::graphic::kReadGraphic, path_, &desc), 0);
}

}  // namespace
