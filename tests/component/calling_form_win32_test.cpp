// A host in the platform compiler's calling form, written out by hand: every slot
// is called with the object in ECX and the arguments pushed right to left through
// `call [table + 4 * slot]`, and the callee must have popped them, so ESP is what
// it was. The export is called as cdecl, its argument left for the caller to pop.
// Through the raw table the host opens a picture, fits it into its raster (by the
// real resample3), saves that as BMP and releases the component.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "imageio3/imageio3.h"
#include "system.h"
#include "test_support.h"

namespace {

using namespace imageio3;

struct Called {
    uint32_t result;
    int32_t stackChange;  // ESP after the call less ESP before the arguments were pushed
};

// Pushes args[count - 1] first and args[0] last, puts `object` in ECX, calls slot
// `slot` of its table and puts ESP back whatever the callee did.
Called CallThiscall(void* object, int slot, const uint32_t* args, uint32_t count) {
    uint32_t result;
    int32_t change;
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "1:\n\t"
        "jecxz 2f\n\t"
        "pushl -4(%%edi,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "movl %%edx, %%ecx\n\t"
        "movl (%%ecx), %%eax\n\t"
        "call *(%%eax,%%ebx,4)\n\t"
        "movl %%esp, %%edx\n\t"
        "subl %%esi, %%edx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result), "=d"(change), "+c"(count)
        : "D"(args), "b"(slot), "d"(object)
        : "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    return {result, change};
}

// The export with its one argument pushed; cdecl leaves it for the caller.
Called CallCdecl(void* function, uint32_t argument) {
    uint32_t result;
    int32_t change;
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %%ebx\n\t"
        "call *%%edx\n\t"
        "movl %%esp, %%edx\n\t"
        "subl %%esi, %%edx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result), "=d"(change)
        : "b"(argument), "d"(function)
        : "ecx", "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    return {result, change};
}

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

class HandWrittenHost : public testing::Test {
protected:
    HandWrittenHost() : module_(testsupport::system::OpenLibrary(testsupport::LibDir() / "imageio3.dll")) {}
    ~HandWrittenHost() override {
        if (module_) testsupport::system::CloseLibrary(module_);
    }

    // Slot `slot` of `object`, which must leave the stack as it found it.
    uint32_t Slot(void* object, int slot, std::initializer_list<uint32_t> args) {
        const std::vector<uint32_t> words(args);
        const Called called = CallThiscall(object, slot, words.data(), static_cast<uint32_t>(words.size()));
        EXPECT_EQ(called.stackChange, 0) << "slot " << slot << " left its " << words.size() << " arguments";
        return called.result;
    }

    void* module_;
};

TEST_F(HandWrittenHost, OpensFitsSavesAndReleasesThroughTheRawTable) {
    ASSERT_NE(module_, nullptr);
    void* create = testsupport::system::LibrarySymbol(module_, kCreateClassOnceName);
    ASSERT_NE(create, nullptr);
    const Called created = CallCdecl(create, Word(module_));
    EXPECT_EQ(created.stackChange, -4) << "the caller pops CreateClassOnce's argument";
    void* io = reinterpret_cast<void*>(static_cast<uintptr_t>(created.result));
    ASSERT_NE(io, nullptr);

    const std::string picture = (testsupport::CorpusDir() / "bmp/bmpsuite/g/rgb24.bmp").string();  // 127 x 64
    OpenRequest open{};
    open.size = sizeof open;
    ImageDesc header{};
    ASSERT_EQ(Slot(io, kSlotOpen, {Word(picture.c_str()), Word(&open), 1, Word(&header)}), 1u);
    EXPECT_EQ(header.width, 127);
    EXPECT_EQ(header.height, 64);

    constexpr int32_t kWidth = 60, kHeight = 30, kStride = 180;
    std::vector<uint8_t> pixels(kStride * kHeight, 0);
    ImageDesc raster{0, kWidth, kHeight, kStride, 1, 24, pixels.data()};
    ReadRequest read{};
    read.size = sizeof read;
    read.deliveryMode = kDeliverFit;
    ASSERT_EQ(Slot(io, kSlotRead, {Word(&read), 1, Word(&raster), 0, 0}), 1u);
    EXPECT_NE(pixels, std::vector<uint8_t>(pixels.size(), 0)) << "the fitted picture reached the raster";

    testsupport::TempDir dir;
    const std::string saved = (dir / "fitted.bmp").string();
    SaveRequest save{};
    save.xResolutionNumerator = save.yResolutionNumerator = 96;
    save.xResolutionDenominator = save.yResolutionDenominator = 1;
    ASSERT_EQ(Slot(io, kSlotSaveFile, {Word(saved.c_str()), Word(&raster), 1, Word(&save)}), 1u);
    const auto bmp = testsupport::ReadBmp24(saved);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->width, kWidth);
    EXPECT_EQ(bmp->height, kHeight);
    EXPECT_EQ(bmp->bgr, pixels) << "rows of 180 bytes hold no padding";

    EXPECT_EQ(Slot(io, kSlotAddRef, {}), 1u);
    EXPECT_EQ(Slot(io, kSlotRelease, {}), 0u) << "a reference is left";
    EXPECT_EQ(Slot(io, kSlotRelease, {}), Word(module_)) << "the last release hands back the module";
    EXPECT_EQ(Slot(io, kSlotDestroy, {1}), Word(io)) << "the deleting destructor returns the object";
}

}  // namespace
