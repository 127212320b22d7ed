// Loading and disposing of sibling components, against the test doubles.
#include <gtest/gtest.h>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using testsupport::DoubleModule;
using testsupport::ResidentInProcess;
using testsupport::ScopedSearchPath;

// Checks how sibling components are loaded, handed over and disposed of, using doubles found
// through a temporary search path. LoadComponent should return an object with one reference, or
// null with the module unloaded again. The release functions drop a reference and, on the last
// one, destroy the object and then unload its module. ComponentRef wraps the same steps in a
// scope. The doubles record the slots called, and ModuleTally counts module loads and unloads.
constexpr const char* kResampler = siblings::resample::kFile;
constexpr const char* kSheet = siblings::sheet::kFile;

// Module loads and unloads during the scope.
class ModuleTally {
public:
    uint64_t loads() const { return platform::ReadCounters().moduleLoads - start_.moduleLoads; }
    uint64_t unloads() const { return platform::ReadCounters().moduleUnloads - start_.moduleUnloads; }

private:
    // The snapshot is taken on construction, so where a tally is declared decides what it counts.
    platform::Counters start_ = platform::ReadCounters();
};

TEST(LoadComponent, AMissingModuleLoadsNothing) {
    ScopedSearchPath search(testsupport::EmptyDir());
    ModuleTally tally;
    EXPECT_EQ(LoadComponent(kResampler), nullptr);
    EXPECT_EQ(LoadComponent(nullptr), nullptr);
    EXPECT_EQ(tally.loads(), 0u);
}

TEST(LoadComponent, AModuleWithoutTheExportIsUnloadedAgain) {
    ScopedSearchPath search(testsupport::NoExportDir());
    ModuleTally tally;
    EXPECT_EQ(LoadComponent(kResampler), nullptr);
    // The export can be looked for only in a loaded module, so one load is expected here, matched
    // by one unload.
    EXPECT_EQ(tally.loads(), 1u);
    EXPECT_EQ(tally.unloads(), 1u);
    EXPECT_FALSE(ResidentInProcess(testsupport::NoExportDir() / (std::string("resample3") + testsupport::kModuleSuffix)));
}

TEST(LoadComponent, AModuleThatCreatesNoObjectIsUnloadedAgain) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule fake(kResampler);
    fake.control().createReturnsNull = 1;
    // Declared after the double is set up, so it counts just what LoadComponent does.
    ModuleTally tally;
    EXPECT_EQ(LoadComponent(kResampler), nullptr);
    EXPECT_EQ(tally.loads(), 1u);
    EXPECT_EQ(tally.unloads(), 1u);
    // With no object created there is nothing to release, so no slot may be called.
    EXPECT_EQ(fake.control().callCount, 0);
}

TEST(LoadComponent, HandsOverTheOneReferenceWithoutAddRef) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule fake(kResampler);
    ComponentBase* component = LoadComponent(kResampler);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->refCount, 1);
    EXPECT_NE(component->moduleHandle, nullptr);
    // The object is created with a count of 1, and that reference passes to the caller. An extra
    // AddRef would keep it alive after the single release below.
    EXPECT_TRUE(fake.Slots().empty());
    ReleaseComponent(component);
}

struct DestroyProbe {
    uint64_t unloadsAtDestroy = 0;
    int destroyed = 0;
};

TEST(ReleaseComponent, DestroysTheObjectWhileItsModuleIsStillLoaded) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule fake(kResampler);
    DestroyProbe probe;
    fake.control().onDestroyContext = &probe;
    fake.control().onDestroy = [](void* context) {
        auto* p = static_cast<DestroyProbe*>(context);
        // Runs while the object is being destroyed and saves the unload count of that moment. It
        // must still equal the count before the release, because the destructor's code lies inside
        // the module.
        p->unloadsAtDestroy = platform::ReadCounters().moduleUnloads;
        ++p->destroyed;
    };
    ComponentBase* component = LoadComponent(kResampler);
    ASSERT_NE(component, nullptr);
    const uint64_t unloadsBefore = platform::ReadCounters().moduleUnloads;
    EXPECT_EQ(ReleaseComponent(component), 1);
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_EQ(probe.unloadsAtDestroy, unloadsBefore) << "the module was unloaded before the object died";
    EXPECT_EQ(platform::ReadCounters().moduleUnloads, unloadsBefore + 1);
    // Release comes first, since it tells whether this was the last reference; the destroy slot
    // follows only then.
    EXPECT_EQ(fake.Slots(), (std::vector<int32_t>{kSlotRelease, kSlotDestroy}));
    EXPECT_EQ(fake.CallsOf(kSlotDestroy).at(0).args[0], 1) << "the deleting destructor frees the memory";
    EXPECT_EQ(fake.control().liveObjects, 0);
}

TEST(ReleaseComponent, TheLastOfSeveralReferencesDisposes) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule fake(kResampler);
    ModuleTally tally;
    ComponentBase* component = LoadComponent(kResampler);
    ASSERT_NE(component, nullptr);
    CallSlot<AddRefFn>(component, kSlotAddRef);
    // The count goes from 2 to 1 and the object stays. The result is 1 here as well, so it does
    // not tell whether the component was disposed of.
    EXPECT_EQ(ReleaseComponent(component), 1);
    EXPECT_EQ(fake.control().liveObjects, 1);
    EXPECT_EQ(tally.unloads(), 0u);
    EXPECT_EQ(ReleaseComponent(component), 1);
    EXPECT_EQ(fake.control().liveObjects, 0);
    EXPECT_EQ(tally.unloads(), 1u);
}

TEST(ReleaseComponent, NullIsAcceptedAndIgnored) {
    EXPECT_EQ(ReleaseComponent(nullptr), 1);
    EXPECT_EQ(ReleasePageComponent(nullptr), 1);
}

TEST(ReleasePageComponent, ShutsThePageComponentDownBetweenReleaseAndDestructor) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule fake(kSheet);
    ComponentBase* component = LoadComponent(kSheet);
    ASSERT_NE(component, nullptr);
    CallSlot<AddRefFn>(component, kSlotAddRef);
    ReleasePageComponent(component);  // not the last reference: no shutdown yet
    EXPECT_EQ(fake.Slots(), (std::vector<int32_t>{kSlotAddRef, kSlotRelease}));
    // Forgets the first AddRef and Release, so the next comparison sees just the final release.
    fake.ClearCalls();
    ReleasePageComponent(component);
    EXPECT_EQ(fake.Slots(), (std::vector<int32_t>{kSlotRelease, siblings::sheet::kShutdown, kSlotDestroy}));
}

TEST(ComponentRef, ReleasesByItsKindWhenItGoesOutOfScope) {
    ScopedSearchPath search(testsupport::DoublesDir());
    DoubleModule sheet(kSheet);
    DoubleModule resampler(kResampler);
    {
        ComponentRef page = ComponentRef::Load(kSheet, ComponentRef::Kind::Page);
        ComponentRef common = ComponentRef::Load(kResampler);
        ASSERT_TRUE(page);
        ASSERT_TRUE(common);
        // The move transfers the reference without touching the count. The resampler's log below
        // therefore holds one Release and no AddRef, although two ComponentRef objects leave the
        // scope.
        ComponentRef moved = std::move(common);
        EXPECT_FALSE(common);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    }
    // The page kind adds the shutdown call between Release and destruction; the default kind goes
    // straight from one to the other.
    EXPECT_EQ(sheet.Slots(), (std::vector<int32_t>{kSlotRelease, siblings::sheet::kShutdown, kSlotDestroy}));
    EXPECT_EQ(resampler.Slots(), (std::vector<int32_t>{kSlotRelease, kSlotDestroy}));
}

}  // namespace
