// The built module loaded the way a host loads it: by file name, through its
// only export.
#include <gtest/gtest.h>

#include "protocol/loader.h"
#include "imageio3/imageio3.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

using namespace imageio3;

TEST(Module, CreateClassOnceWithoutAModuleHandleCreatesNothing) {
    // The module is asked for by its bare file name, so the search path has to be in place before
    // the load.
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    ModuleHandle module = platform::LoadModule("imageio3.dll");
    ASSERT_NE(module, nullptr);
    auto* create = reinterpret_cast<CreateClassOnceFn*>(platform::FindExport(module, kCreateClassOnceName));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr), nullptr);
    platform::UnloadModule(module);
}

TEST(Module, AHostOpensAFolderThroughTheLoadedComponentAndReleasesIt) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    testsupport::TempDir dir;
    // Taken before the load, so that the differences below count this test's loads alone, whatever
    // ran earlier in the process.
    const auto before = platform::ReadCounters();
    ComponentBase* io = LoadComponent("imageio3.dll");
    ASSERT_NE(io, nullptr);
    // The loader hands over a single reference, so the one release below is the last and has to
    // unload the module too.
    EXPECT_EQ(io->refCount, 1);
    EXPECT_NE(io->moduleHandle, nullptr);
    OpenRequest request{};
    request.size = sizeof request;
    ImageDesc header{};
    EXPECT_EQ(CallSlot<OpenFn>(io, kSlotOpen, dir.path().string().c_str(), &request, int32_t{1}, &header), 1);
    // The test puts nothing in the folder, yet the open succeeds and describes a picture of this
    // size.
    EXPECT_EQ(header.width, 214);
    EXPECT_EQ(header.height, 140);
    EXPECT_EQ(ReleaseComponent(io), 1);
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.moduleLoads - before.moduleLoads, 1u);
    EXPECT_EQ(after.moduleUnloads - before.moduleUnloads, 1u);
}

}  // namespace
