// The module finds its siblings in its own folder and never in the working
// folder, where a planted resample3.dll lies: the module is loaded by its full
// path, as a host loads it, and fits a picture, which takes resample3.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <vector>

#include "imageio3/imageio3.h"
#include "system.h"
#include "test_support.h"

namespace {

using namespace imageio3;
namespace fs = std::filesystem;

bool PlantedLoaded() { return GetEnvironmentVariableA("IMAGEIO3_PLANTED_LOADED", nullptr, 0) != 0; }

// The module at `path` fits an 8 x 6 picture of grey 0x40 into 4 x 3; the
// result of Read, and the raster.
int32_t FitThroughModule(const fs::path& module, const std::string& picture, std::vector<uint8_t>& raster) {
    void* library = testsupport::system::OpenLibrary(module);
    if (!library) return -1;
    auto* create = reinterpret_cast<CreateClassOnceFn*>(testsupport::system::LibrarySymbol(library, kCreateClassOnceName));
    ComponentBase* io = create ? create(library) : nullptr;
    int32_t result = -1;
    if (io) {
        OpenRequest open{};
        open.size = sizeof open;
        ImageDesc header{};
        raster.assign(12 * 3, 0);
        ImageDesc host{0, 4, 3, 12, 1, 24, raster.data()};
        ReadRequest read{};
        read.size = sizeof read;
        read.deliveryMode = kDeliverFit;
        result = CallSlot<OpenFn>(io, kSlotOpen, picture.c_str(), &open, int32_t{1}, &header) != 1
                     ? -2
                     : CallSlot<ReadFn>(io, kSlotRead, &read, int32_t{1}, &host, static_cast<void*>(nullptr), int32_t{0});
        if (CallSlot<ReleaseFn>(io, kSlotRelease)) CallSlot<DestroyFn>(io, kSlotDestroy, uint32_t{1});
    }
    testsupport::system::CloseLibrary(library);
    return result;
}

class SearchOrder : public testing::Test {
protected:
    SearchOrder() {
        SetEnvironmentVariableA("IMAGEIO3_PLANTED_LOADED", nullptr);
        std::vector<uint8_t> qkf = {8, 0, 0, 0, 8, 0, 6, 0};
        qkf.resize(8 + 24 * 6, 0x40);
        testsupport::WriteFile(picture_, qkf);
    }
    testsupport::TempDir dir_;
    const std::string picture_ = (dir_ / "grey.qkf").string();
    testsupport::ScopedWorkingDirectory cwd_{IMAGEIO3_TEST_PLANTED_DIR};
};

TEST_F(SearchOrder, ASiblingInTheWorkingFolderIsNotLoadedWhenNoFolderHasOne) {
    ASSERT_EQ(GetModuleHandleA("resample3.dll"), nullptr) << "a resampler loaded before is found by its name";
    testsupport::TempDir alone;
    fs::copy_file(testsupport::LibDir() / "imageio3.dll", alone / "imageio3.dll");
    std::vector<uint8_t> raster;
    FitThroughModule(alone / "imageio3.dll", picture_, raster);
    EXPECT_FALSE(PlantedLoaded());
    EXPECT_NE(raster, std::vector<uint8_t>(raster.size(), 0x40)) << "no resampler fitted the picture";
}

TEST_F(SearchOrder, ASiblingInTheWorkingFolderIsNotLoadedWhenTheModulesFolderHasOne) {
    ASSERT_TRUE(fs::exists("resample3.dll"));
    std::vector<uint8_t> raster;
    ASSERT_EQ(FitThroughModule(testsupport::LibDir() / "imageio3.dll", picture_, raster), 1);
    EXPECT_FALSE(PlantedLoaded());
    EXPECT_EQ(raster, std::vector<uint8_t>(raster.size(), 0x40)) << "the real resampler fitted the picture";
}

}  // namespace
