// The ImageIO component as the host sees it: every slot called by index through
// the object's own table, Open, Close and the error codes, the reference count
// and the deleting destructor's teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "protocol/component_base.h"
#include "component/image_io.h"
#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "expect_desc.h"
#include "scripted_codec.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using testsupport::TempDir;
using testsupport::WriteFile;

// Drives an ImageIO component through its numbered slots and judges it by return values, the error
// code, the reference count and running counters of pages and modules. The fixture gives each test
// one component and one temporary directory, while helpers build qkf and DIB inputs, open paths
// and read pixels back. Two table-driven tests cover the slots: one runs fresh objects in this
// process on mostly null arguments, the other uses real arguments in child processes. Later tests
// swap sibling modules and the codec for scripted doubles. Counter checks compare two snapshots,
// so unrelated page use must stay outside them.
const ModuleHandle kModule = reinterpret_cast<ModuleHandle>(uintptr_t{0x5150});

// A qkf file of width x height with the rows right after the header.
std::vector<uint8_t> QkfFile(uint16_t width, uint16_t height) {
    // Width and height are stored low byte first, so a width of 300 would become 44, 1.
    std::vector<uint8_t> bytes = {8, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                                  uint8_t(height >> 8)};
    // A row is padded to an even byte count: width 3 needs 9 bytes and takes 10, width 5 needs 15
    // and takes 16. The fill of 0x40 covers the padding byte too, which lets a test tell copied
    // padding from padding left alone.
    bytes.resize(8 + static_cast<size_t>((width * 3 + 1) & ~1) * height, 0x40);
    return bytes;
}

// Whether `io` has a current document, told by a read without a raster: that
// fails at once, setting code 3 only when there is no document.
bool HasDocument(ImageIO& io) {
    // The error code outlives later successes, so a code 3 from an earlier call would look like
    // this probe's own answer. The probe itself leaves code 3 behind when there is no document.
    // Check errorCode() before calling this, and call it once per object unless another error has
    // replaced the code in between.
    if (io.errorCode() == kErrorNoDocument) {
        ADD_FAILURE() << "code 3 is set already: the read cannot tell";
        return false;
    }
    ReadRequest request{};
    request.size = sizeof request;
    CallSlot<ReadFn>(&io, kSlotRead, &request, int32_t{1}, static_cast<ImageDesc*>(nullptr),
                     static_cast<void*>(nullptr), int32_t{0});
    // The read's return value is ignored because it fails in both cases; the code alone carries
    // the answer.
    return io.errorCode() != kErrorNoDocument;
}

// The current document's pixels, read as they are into a host raster of
// width x height that starts zeroed.
std::vector<uint8_t> ReadAsIs(ImageIO& io, int32_t width, int32_t height) {
    // Same even rounding as QkfFile, so the host raster has the file's row length: 214 pixels give
    // 642 bytes with no padding, 5 pixels give 16 with one spare byte.
    const int32_t stride = (width * 3 + 1) & ~1;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    ImageDesc host{0, width, height, stride, 1, 24, pixels.data()};
    ReadRequest request{};
    request.size = sizeof request;
    // A failed read gives an empty vector, so callers must check the size or emptiness before they
    // index into the pixels.
    if (CallSlot<ReadFn>(&io, kSlotRead, &request, int32_t{1}, &host, static_cast<void*>(nullptr), int32_t{0}) != 1)
        return {};
    return pixels;
}

// The folder picture: pixel (0, y) white, (100, 70) the folder's body colour.
bool HoldsTheFolderPicture(const std::vector<uint8_t>& pixels) {
    constexpr size_t kStride = 642;
    // The size test has to come first: it turns the empty vector of a failed read into false
    // instead of an access past the end. The expected size is 642 * 140 = 89880 bytes.
    if (pixels.size() != kStride * 140) return false;
    const uint8_t* left = &pixels[kStride * 70];
    // Row 70 starts at byte 44940, and pixel 100 lies 300 bytes further, at 45240.
    const uint8_t* body = &pixels[kStride * 70 + 100 * 3];
    return left[0] == 255 && left[1] == 255 && left[2] == 255 && body[0] == 33 && body[1] == 112 && body[2] == 243;
}

// Pages allocated and not yet freed, counted over all components alive at the time. The figure
// means something only when compared with an earlier one.
uint64_t LivePages() {
    const auto now = platform::ReadCounters();
    return now.pageAllocs - now.pageFrees;
}

// Owns the component under test and disposes of it through the destroy slot, as a host would. The
// destructor body runs before the members go, so the component has closed its document while the
// directory object still exists. A test that destroys the component itself must set io_ to null
// first, or it would be destroyed twice.
class ImageIOTest : public testing::Test {
protected:
    ~ImageIOTest() override {
        if (io_) CallSlot<DestroyFn>(io_, kSlotDestroy, uint32_t{1});
    }

    ImageIO& io() { return *io_; }
    ComponentBase* object() { return io_; }

    // Goes through the object's table, not straight to the method. The defaults describe a call
    // that can succeed; a test changes just the argument it is about. The zeroed request leaves
    // the tag check off.
    int32_t Open(const std::string& path, uint8_t depthMode = 0, ImageDesc* header = nullptr,
                 int32_t mode = 1) {
        OpenRequest request{};
        request.size = sizeof request;
        request.depthMode = depthMode;
        return CallSlot<OpenFn>(object(), kSlotOpen, path.c_str(), &request, mode, header);
    }
    // Supplies a valid request and a raster descriptor, so with no document open the failure comes
    // from the missing document and sets code 3.
    int32_t ReadWithoutArguments() {
        ReadRequest request{};
        request.size = sizeof request;
        ImageDesc raster{};
        return CallSlot<ReadFn>(object(), kSlotRead, &request, int32_t{1}, &raster,
                                static_cast<void*>(nullptr), int32_t{0});
    }

    TempDir dir;
    ImageIO* io_ = new ImageIO(kModule, Services::Default());
};

TEST_F(ImageIOTest, ConstructionLeavesEveryFieldEmpty) {
    EXPECT_EQ(object()->table, ImageIO::Table());
    // The handle is an invented number that is only stored and compared here; no module stands
    // behind it.
    EXPECT_EQ(object()->moduleHandle, kModule);
    EXPECT_EQ(object()->refCount, 1);

    testsupport::CodecScript script;
    // The snapshots enclose the constructor alone, so a resampler, page or codec object created
    // eagerly would show up as a difference.
    const auto before = platform::ReadCounters();
    auto* fresh = new ImageIO(kModule, testsupport::ScriptedServices(script));
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.moduleLoads, before.moduleLoads) << "no resampler";
    EXPECT_EQ(after.pageAllocs, before.pageAllocs) << "no in-memory result";
    EXPECT_EQ(script.objectsCreated, 0) << "no in-memory codec";
    EXPECT_EQ(fresh->errorCode(), 0);
    // Comes after the check for code 0, since this probe sets code 3 on an object without a
    // document.
    EXPECT_FALSE(HasDocument(*fresh));
    CallSlot<DestroyFn>(fresh, kSlotDestroy, uint32_t{1});
}

// One slot call with its expected return value. The optional check looks at the object afterwards,
// before it is destroyed.
struct SlotCase {
    int slot;
    const char* name;
    std::function<int32_t(ComponentBase*)> call;
    int32_t result;
    std::function<void(ImageIO&)> check;
};

// Mostly null or zero arguments are enough here, because each operation has a defined answer to
// them. That shows a slot is callable with its signature, but several slots share the same answer,
// so telling them apart is left to the next test.
TEST_F(ImageIOTest, EverySlotReachesItsOperation) {
    const std::string folder = dir.path().string();
    // Captured by reference by the DecodeFromMemory check, so it must be declared outside the loop
    // and refreshed for each case.
    uint64_t livePages = 0;  // before each call
    const SlotCase cases[] = {
        {kSlotAddRef, "AddRef", [](ComponentBase* o) { return int32_t(CallSlot<AddRefFn>(o, kSlotAddRef) & 0xFF); },
         1, [](ImageIO& o) { EXPECT_EQ(o.refCount, 2); }},
        {kSlotRelease, "Release",
         [](ComponentBase* o) { return int32_t(CallSlot<ReleaseFn>(o, kSlotRelease) == kModule); }, 1,
         [](ImageIO& o) { EXPECT_EQ(o.refCount, 0); }},
        {kSlotOpen, "Open",
         [&](ComponentBase* o) {
             // The size field stays 0 here, and the open is still expected to succeed.
             OpenRequest request{};
             return CallSlot<OpenFn>(o, kSlotOpen, folder.c_str(), &request, int32_t{1},
                                     static_cast<ImageDesc*>(nullptr));
         },
         1, [](ImageIO& o) { EXPECT_TRUE(HasDocument(o)); }},
        {kSlotRead, "Read",
         [](ComponentBase* o) {
             ReadRequest request{};
             ImageDesc raster{};
             return CallSlot<ReadFn>(o, kSlotRead, &request, int32_t{1}, &raster,
                                     static_cast<void*>(nullptr), int32_t{0});
         },
         0, [](ImageIO& o) { EXPECT_EQ(o.errorCode(), kErrorNoDocument); }},
        {kSlotClose, "Close", [](ComponentBase* o) { return CallSlot<CloseFn>(o, kSlotClose); }, 1, nullptr},
        {kSlotNoOp, "NoOp",
         [](ComponentBase* o) { return CallSlot<NoOpFn>(o, kSlotNoOp, int32_t{7}, int32_t{8}, int32_t{9}); }, 1,
         nullptr},
        {kSlotSaveFile, "SaveFile",
         [](ComponentBase* o) {
             return CallSlot<SaveFileFn>(o, kSlotSaveFile, static_cast<const char*>(nullptr),
                                         static_cast<const ImageDesc*>(nullptr), int32_t{1},
                                         static_cast<const SaveRequest*>(nullptr));
         },
         0, nullptr},
        {kSlotDibToRaster, "DibToRaster",
         [](ComponentBase* o) {
             return CallSlot<DibToRasterFn>(o, kSlotDibToRaster, DibHandle{}, static_cast<ImageDesc*>(nullptr));
         },
         0, nullptr},
        {kSlotRelayFile, "RelayFile",
         [](ComponentBase* o) {
             return CallSlot<RelayFileFn>(o, kSlotRelayFile, static_cast<const char*>(nullptr),
                                          static_cast<const int32_t*>(nullptr), int32_t{0}, int32_t{0},
                                          int32_t{0}, int32_t{0});
         },
         0, [](ImageIO& o) { EXPECT_FALSE(HasDocument(o)); }},
        {kSlotDibToFile, "DibToFile",
         [](ComponentBase* o) {
             return CallSlot<DibToFileFn>(o, kSlotDibToFile, static_cast<const char*>(nullptr), DibHandle{},
                                          int32_t{0}, int32_t{0});
         },
         0, nullptr},
        {kSlotEncodeToMemory, "EncodeToMemory",
         [](ComponentBase* o) {
             return CallSlot<EncodeToMemoryFn>(o, kSlotEncodeToMemory, static_cast<uint8_t**>(nullptr),
                                               static_cast<int32_t*>(nullptr), int32_t{3},
                                               static_cast<const ImageDesc*>(nullptr), int32_t{75});
         },
         0, nullptr},
        {kSlotDecodeFromMemory, "DecodeFromMemory",
         [](ComponentBase* o) {
             return CallSlot<DecodeFromMemoryFn>(o, kSlotDecodeFromMemory, static_cast<const uint8_t*>(nullptr),
                                                 uint32_t{0}, uint32_t{0}, static_cast<ImageDesc**>(nullptr));
         },
         0, [&](ImageIO&) { EXPECT_EQ(LivePages(), livePages) << "no result kept"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageIO* fresh = new ImageIO(kModule, Services::Default());
        // Taken after construction and before the call, so the difference seen by the check
        // belongs to the call.
        livePages = LivePages();
        EXPECT_EQ(c.call(fresh), c.result) << "slot " << c.slot;
        if (c.check) c.check(*fresh);
        // The destroy slot disposes of the object whatever its count is: the AddRef case arrives
        // here with 2 and the Release case with 0. It returns the address it was called on.
        EXPECT_EQ(CallSlot<DestroyFn>(fresh, kSlotDestroy, uint32_t{1}), static_cast<void*>(fresh));
    }
}

// A packed 2 x 1 DIB of 24 bits: a blue and a red pixel.
std::vector<uint8_t> TwoPixelDib() {
    const BITMAPINFOHEADER header{40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Two pixels take 6 bytes, and DIB rows are padded to a multiple of four, so the row is 8
    // bytes and the whole block 48.
    std::vector<uint8_t> bytes(sizeof header + 8, 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes[sizeof header] = 0xFF;      // blue
    // Pixels are stored blue, green, red. The second pixel covers bytes 3 to 5, so its red byte is
    // 5.
    bytes[sizeof header + 5] = 0xFF;  // red
    return bytes;
}

bool StartsWith(const std::filesystem::path& file, const std::string& signature) {
    const std::vector<uint8_t> bytes = testsupport::ReadFile(file);
    // The file must be longer than the signature, so a file holding nothing but "BM" fails. The
    // size test also keeps std::equal from reading past the end of a short file.
    return bytes.size() > signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// What one slot is called with through the table, and the effect only its own
// operation has.
struct EffectCase {
    // Unlike SlotCase, this has a prepare step that calls the class directly. A swapped table
    // entry therefore cannot spoil the setup and shows up in the call under test.
    int slot;
    const char* name;
    std::function<void(ImageIO&)> prepare;  // state set up without the table
    std::function<int32_t(ComponentBase*)> call;
    int32_t result;
    std::function<void(ImageIO&)> check;
};

// Runs one case on a fresh component, which the deleting destructor (slot 0)
// then disposes of, and exits 0 only when every expectation held.
[[noreturn]] void RunInChild(const EffectCase& c) {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    // The test result may already hold failures from before this case, so success is judged by
    // whether the count has grown. Passing expectations add no entry.
    const int failuresBefore = result.total_part_count();
    // Taken before construction, so the balance checked at the end covers the component's whole
    // life, including what prepare opened.
    const auto before = platform::ReadCounters();
    auto* fresh = new ImageIO(kModule, Services::Default());
    if (c.prepare) c.prepare(*fresh);
    EXPECT_EQ(c.call(fresh), c.result);
    if (c.check) c.check(*fresh);
    // The AddRef case leaves 2 and the Release case 0; both are put back to the count of a new
    // component before disposal.
    fresh->refCount = 1;
    EXPECT_EQ(CallSlot<DestroyFn>(fresh, kSlotDestroy, uint32_t{1}), static_cast<void*>(fresh));
    const auto after = platform::ReadCounters();
    // Compares differences, not totals, because the shared inputs may already have allocated pages
    // or loaded modules before the component existed.
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, after.pageFrees - before.pageFrees);
    EXPECT_EQ(after.moduleLoads - before.moduleLoads, after.moduleUnloads - before.moduleUnloads);
    // The parent sees only the child's standard error.
    for (int i = failuresBefore; i < result.total_part_count(); ++i)
        std::fprintf(stderr, "%s\n", result.GetTestPartResult(i).message());
    // _Exit ends the child at once, without running static destructors or the fixture's
    // destructor. The messages above still get out because standard error is unbuffered.
    std::_Exit(result.total_part_count() == failuresBefore ? 0 : 1);
}

// A swap of any two entries of the table fails here: every slot is called as the
// host calls it and must do what nothing else does.
TEST_F(ImageIOTest, EverySlotHasTheEffectOfItsOwnOperation) {
    // Must be in force before the component asks for a sibling, so that the doubles are found by
    // name in their own directory.
    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule resampler(siblings::resample::kFile);
    testsupport::DoubleModule relay(siblings::relay::kFile);
    // A return value no other case expects. RelayFile hands it back unchanged, which proves the
    // call went through to the relay.
    relay.SetResult(siblings::relay::kReceiveRaster, 0x5A);
    const std::string folder = dir.path().string();
    WriteFile(dir / "one.qkf", QkfFile(3, 2));
    const std::string qkf = (dir / "one.qkf").string();

    // Inputs and outputs the cases share; out-parameters sit in zeroed records, so a
    // wrong operation reading them as something else finds zeros.
    std::vector<uint8_t> dibBytes = TwoPixelDib();
    const testsupport::DibMemory dib(dibBytes);
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
    const ImageDesc raster{0, 2, 1, 6, 1, 24, pixels.data()};
    SaveRequest save{};
    save.xResolutionNumerator = save.yResolutionNumerator = 300;
    save.xResolutionDenominator = save.yResolutionDenominator = 1;
    // The address of the first member is passed as the out-parameter. The zeros behind it matter
    // when a wrong operation takes that address for a larger record.
    struct Encoded {
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        uint8_t zeros[64] = {};
    } encoded;
    // Makes the encoded input for the DecodeFromMemory case by using the codec directly, so that
    // case does not depend on the component's own EncodeToMemory.
    const std::unique_ptr<CodecImage> encoder = Services::Default().createCodec();
    BITMAPINFO jpegHeader{};
    // The 6 after BI_RGB is the image size in bytes, two pixels of three bytes each.
    jpegHeader.bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 24, BI_RGB, 6, 0, 0, 0, 0};
    uint8_t* jpeg = nullptr;
    int32_t jpegLength = 0;
    ASSERT_TRUE(encoder->EncodeImage(&jpeg, &jpegLength, 3, &jpegHeader, pixels.data()));
    struct Decoded {
        ImageDesc* result = nullptr;
        uint8_t zeros[64] = {};
    } decoded;
    std::vector<uint8_t> host(642 * 140, 0);
    // Used by both the Read and the DibToRaster case. They do not disturb each other, because each
    // case runs in its own child and changes that process's memory.
    ImageDesc hostRaster{0, 214, 140, 642, 1, 24, host.data()};
    ImageDesc header{};
    uint64_t freesBefore = 0;  // page frees before the call

    // A qkf open already holds its raster page, so a later Close has exactly one page to free. The
    // counter is read after the open, so frees during the open are left out. A failed ASSERT
    // returns from this lambda alone; the case continues, but the recorded failure makes the child
    // exit with 1.
    const auto openQkf = [&](ImageIO& o) {
        OpenRequest request{};
        ASSERT_EQ(o.Open(qkf.c_str(), &request, 1, nullptr), 1);
        freesBefore = platform::ReadCounters().pageFrees;
    };
    const EffectCase cases[] = {
        {kSlotAddRef, "AddRef", nullptr,
         [](ComponentBase* o) { return int32_t(CallSlot<AddRefFn>(o, kSlotAddRef) & 0xFF); }, 1,
         [](ImageIO& o) { EXPECT_EQ(o.refCount, 2); }},
        {kSlotRelease, "Release", nullptr,
         [](ComponentBase* o) { return int32_t(CallSlot<ReleaseFn>(o, kSlotRelease) == kModule); }, 1,
         [](ImageIO& o) { EXPECT_EQ(o.refCount, 0); }},
        {kSlotOpen, "Open", nullptr,
         [&](ComponentBase* o) {
             OpenRequest request{};
             return CallSlot<OpenFn>(o, kSlotOpen, folder.c_str(), &request, int32_t{1}, &header);
         },
         1, [&](ImageIO&) { testsupport::ExpectDescriptor24(header, 214, 140, 642); }},
        {kSlotRead, "Read",
         [&](ImageIO& o) {
             OpenRequest request{};
             ASSERT_EQ(o.Open(folder.c_str(), &request, 1, nullptr), 1);
         },
         [&](ComponentBase* o) {
             ReadRequest request{};
             return CallSlot<ReadFn>(o, kSlotRead, &request, int32_t{1}, &hostRaster, static_cast<void*>(nullptr),
                                     int32_t{0});
         },
         1, [&](ImageIO&) { EXPECT_TRUE(HoldsTheFolderPicture(host)); }},
        {kSlotClose, "Close", openQkf, [](ComponentBase* o) { return CallSlot<CloseFn>(o, kSlotClose); }, 1,
         [&](ImageIO&) { EXPECT_EQ(platform::ReadCounters().pageFrees - freesBefore, 1u) << "the raster goes"; }},
        {kSlotNoOp, "NoOp", openQkf,
         [](ComponentBase* o) { return CallSlot<NoOpFn>(o, kSlotNoOp, int32_t{0}, int32_t{0}, int32_t{0}); }, 1,
         [&](ImageIO& o) {
             // Same starting state as the Close case with the opposite expectation, so swapping
             // Close and NoOp fails in both, although both return 1.
             EXPECT_EQ(platform::ReadCounters().pageFrees, freesBefore) << "the document stays";
             EXPECT_EQ(o.refCount, 1);
         }},
        {kSlotSaveFile, "SaveFile", nullptr,
         [&](ComponentBase* o) {
             return CallSlot<SaveFileFn>(o, kSlotSaveFile, (dir / "saved.bmp").string().c_str(), &raster, int32_t{1}, &save);
         },
         1, [&](ImageIO&) { EXPECT_TRUE(StartsWith(dir / "saved.bmp", "BM")); }},
        {kSlotDibToRaster, "DibToRaster", nullptr,
         [&](ComponentBase* o) { return CallSlot<DibToRasterFn>(o, kSlotDibToRaster, dib.handle(), &hostRaster); }, 1,
         [&](ImageIO&) {
             // The descriptor came in with width 214, so a 2 here shows that the operation rewrote
             // it to the size of the DIB.
             EXPECT_EQ(hostRaster.width, 2);
             // The row holds blue FF 00 00, then red 00 00 FF, in the byte order of the DIB.
             EXPECT_EQ(std::vector<uint8_t>(host.begin(), host.begin() + 6),
                       (std::vector<uint8_t>{0xFF, 0, 0, 0, 0, 0xFF}));
         }},
        {kSlotRelayFile, "RelayFile", nullptr,
         [&](ComponentBase* o) {
             // A width and height pair, which the relay case has to supply because this operation
             // refuses the null arguments of the earlier test.
             const int32_t size[2] = {20, 10};
             return CallSlot<RelayFileFn>(o, kSlotRelayFile, folder.c_str(), size, int32_t{0}, int32_t{0},
                                          int32_t{0}, int32_t{0});
         },
         0x5A, [&](ImageIO&) { EXPECT_EQ(relay.CallsOf(siblings::relay::kReceiveRaster).size(), 1u); }},
        {kSlotDibToFile, "DibToFile", nullptr,
         [&](ComponentBase* o) {
             return CallSlot<DibToFileFn>(o, kSlotDibToFile, (dir / "dib.bmp").string().c_str(), dib.handle(), int32_t{0},
                                          int32_t{0});
         },
         1, [&](ImageIO&) { EXPECT_TRUE(StartsWith(dir / "dib.bmp", "BM")); }},
        {kSlotEncodeToMemory, "EncodeToMemory", nullptr,
         [&](ComponentBase* o) {
             return CallSlot<EncodeToMemoryFn>(o, kSlotEncodeToMemory, &encoded.bytes, &encoded.length, int32_t{3},
                                               &raster, int32_t{90});
         },
         1,
         [&](ImageIO&) {
             ASSERT_GT(encoded.length, 2);
             // FF D8 is the marker that starts a JPEG stream.
             EXPECT_EQ(encoded.bytes[0], 0xFF);
             EXPECT_EQ(encoded.bytes[1], 0xD8);
         }},
        {kSlotDecodeFromMemory, "DecodeFromMemory", nullptr,
         [&](ComponentBase* o) {
             return CallSlot<DecodeFromMemoryFn>(o, kSlotDecodeFromMemory, static_cast<const uint8_t*>(jpeg),
                                                 static_cast<uint32_t>(jpegLength), uint32_t{3}, &decoded.result);
         },
         1,
         [&](ImageIO&) {
             ASSERT_NE(decoded.result, nullptr);
             EXPECT_EQ(decoded.result->width, 2);
             EXPECT_EQ(decoded.result->height, 1);
         }},
    };
    // Each case runs in a child process: an operation reached through the wrong
    // slot reads its arguments as others and may crash, which fails that case only.
    for (const auto& c : cases) {
        // The empty pattern accepts any error output, so the exit code alone decides. A crash is
        // not a normal exit with code 0 and fails here as well.
        EXPECT_EXIT(RunInChild(c), testing::ExitedWithCode(0), "") << c.name << ", slot " << c.slot;
    }
}

TEST_F(ImageIOTest, OpenOfAFolderReportsTheFolderPictureAndKeepsTheHostsBits) {
    uint8_t hostBuffer = 0;
    ImageDesc header{};
    header.reserved = 77;
    // Points at host memory beforehand, so that the later comparison shows Open fills in the
    // descriptor without replacing the host's buffer address.
    header.bits = &hostBuffer;
    ASSERT_EQ(Open(dir.path().string(), 0, &header), 1);
    testsupport::ExpectDescriptor24(header, 214, 140, 642);
    EXPECT_EQ(header.bits, &hostBuffer);
    EXPECT_TRUE(HoldsTheFolderPicture(ReadAsIs(io(), 214, 140)));
}

TEST_F(ImageIOTest, OpenWithoutAHeaderMakesTheDocumentCurrent) {
    EXPECT_EQ(Open(dir.path().string()), 1);
    EXPECT_TRUE(HoldsTheFolderPicture(ReadAsIs(io(), 214, 140)));
}

TEST_F(ImageIOTest, WrongModeSetsCode1AndStillClosesThePreviousPicture) {
    ASSERT_EQ(Open(dir.path().string()), 1);
    // Mode 2 is refused, yet the document opened above is gone afterwards. Opening therefore
    // closes the current document even when the new call fails on its mode.
    EXPECT_EQ(Open(dir.path().string(), 0, nullptr, 2), 0);
    EXPECT_EQ(io().errorCode(), kErrorMode);
    EXPECT_FALSE(HasDocument(io()));
}

TEST_F(ImageIOTest, BadDepthModeSetsCode2OnlyForAPathThatIsAccepted) {
    // Both files are empty, so the two results differ by extension alone: .tga is refused as a
    // kind and leaves code 0, while .jpg passes that check and reaches the depth mode.
    WriteFile(dir / "a.jpg", {});
    WriteFile(dir / "a.tga", {});
    EXPECT_EQ(Open((dir / "a.tga").string(), 2), 0);
    EXPECT_EQ(io().errorCode(), kErrorNone) << "a refused path fails before the depth mode is looked at";
    EXPECT_EQ(Open((dir / "a.jpg").string(), 2), 0);
    EXPECT_EQ(io().errorCode(), kErrorDepthMode);
    EXPECT_FALSE(HasDocument(io()));
}

// A 1 x 1 GIF with a two-colour table, which the codec hands over as 8 bits.
const std::vector<uint8_t> kTinyGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF,
                                       0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};

TEST_F(ImageIOTest, OpenHandsTheDepthModeToTheCodecHeader) {
    WriteFile(dir / "tiny.gif", kTinyGif);
    struct Case {
        uint8_t depthMode;
        int16_t bitsPerPixel;
        int32_t stride;
    };
    // Strides are rounded up to even. One pixel at 8 bits takes 1 byte and gets a stride of 2; at
    // 24 bits it takes 3 bytes and gets 4.
    for (const Case c : {Case{1, 8, 2}, Case{0, 24, 4}}) {
        ImageDesc header{};
        ASSERT_EQ(Open((dir / "tiny.gif").string(), c.depthMode, &header), 1) << int{c.depthMode};
        EXPECT_EQ(header.width, 1);
        EXPECT_EQ(header.height, 1);
        EXPECT_EQ(header.bitsPerPixel, c.bitsPerPixel) << int{c.depthMode};
        EXPECT_EQ(header.stride, c.stride) << int{c.depthMode};
        EXPECT_EQ(header.planes, 1);
    }
}

TEST_F(ImageIOTest, OpenComparesTheExpectedTagOnlyWithTagCheckSet) {
    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule collage(siblings::collage::kFile);
    // 0x70005 cut to 16 bits is 5, the value that the cases below treat as a match.
    collage.control().tag = 0x70005;  // only the low 16 bits count
    WriteFile(dir / "album.qyy", {});
    struct Case {
        uint8_t tagCheck;
        uint16_t expectedTag;
        int32_t result;
        size_t tagQueries;
    };
    // With the check off, the wrong tag 6 still opens and the module is not asked. With it on, 6
    // is refused and 5 accepted after one query each. An expected tag of 0 means nothing to
    // compare, so no query is made. A tagCheck of 9 behaves like 1.
    for (const Case c : {Case{0, 6, 1, 0}, Case{1, 6, 0, 1}, Case{1, 5, 1, 1}, Case{1, 0, 1, 0}, Case{9, 6, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "tagCheck " << int{c.tagCheck} << ", expectedTag " << c.expectedTag);
        // Drops the calls of the previous case, so that the number of tag queries belongs to this
        // case alone.
        collage.ClearCalls();
        OpenRequest request{};
        request.size = sizeof request;
        request.tagCheck = c.tagCheck;
        request.expectedTag = c.expectedTag;
        EXPECT_EQ(CallSlot<OpenFn>(object(), kSlotOpen, (dir / "album.qyy").string().c_str(), &request, int32_t{1},
                                   static_cast<ImageDesc*>(nullptr)),
                  c.result);
        EXPECT_EQ(collage.CallsOf(siblings::collage::kGetCollageTag).size(), c.tagQueries);
    }
}

// A failure that has no code of its own must not clear or replace an older one. Each case
// therefore starts with code 1 set and a document open, and must end with code 1 and no document.
TEST_F(ImageIOTest, FailuresWithoutACodeLeaveNoDocumentAndTheCodeUnchanged) {
    WriteFile(dir / "cut.qkf", {8, 0, 0});  // ends inside its header: ReadInfo fails
    const std::string folder = dir.path().string();
    const struct {
        const char* what;
        std::function<int32_t()> open;
    } cases[] = {
        {"refused kind", [&] { return Open((dir / "a.pcx").string()); }},
        {"missing file", [&] { return Open((dir / "missing.qkf").string()); }},
        {"failing ReadInfo", [&] { return Open((dir / "cut.qkf").string()); }},
        {"null request",
         [&] {
             return CallSlot<OpenFn>(object(), kSlotOpen, folder.c_str(), static_cast<const OpenRequest*>(nullptr),
                                     int32_t{1}, static_cast<ImageDesc*>(nullptr));
         }},
        {"null path",
         [&] {
             OpenRequest request{};
             return CallSlot<OpenFn>(object(), kSlotOpen, static_cast<const char*>(nullptr), &request, int32_t{1},
                                     static_cast<ImageDesc*>(nullptr));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the good open, since a refused mode also closes the document. It also
        // replaces the code 3 that HasDocument left at the end of the previous round, which would
        // otherwise make the next probe useless.
        ASSERT_EQ(Open(folder, 0, nullptr, 2), 0);  // code 1
        ASSERT_EQ(Open(folder), 1);
        EXPECT_EQ(c.open(), 0);
        EXPECT_EQ(io().errorCode(), kErrorMode);
        EXPECT_FALSE(HasDocument(io()));
    }
}

TEST_F(ImageIOTest, ASecondOpenDestroysTheFirstDocument) {
    WriteFile(dir / "one.qkf", QkfFile(3, 2));
    WriteFile(dir / "two.qkf", QkfFile(5, 4));
    const auto before = platform::ReadCounters();
    ASSERT_EQ(Open((dir / "one.qkf").string()), 1);  // a qkf header read holds the raster
    ImageDesc header{};
    ASSERT_EQ(Open((dir / "two.qkf").string(), 0, &header), 1);
    // Taken before the pixels are read back, so just the two opens are counted: two rasters
    // allocated, the first one freed.
    const auto after = platform::ReadCounters();
    EXPECT_EQ(after.pageAllocs - before.pageAllocs, 2u);
    EXPECT_EQ(after.pageFrees - before.pageFrees, 1u) << "the first document's raster is released";
    EXPECT_EQ(header.width, 5);
    const std::vector<uint8_t> pixels = ReadAsIs(io(), 5, 4);
    ASSERT_FALSE(pixels.empty());
    // The 5 x 4 raster has rows of 16 bytes, 64 in all. Byte 63 is padding, which is 0x40 in the
    // file but stays 0 here, so the read copies 15 bytes per row. Byte 62 belongs to the last
    // pixel.
    EXPECT_EQ(pixels.back(), 0) << "the row end stays as the host had it";
    EXPECT_EQ(pixels[pixels.size() - 2], 0x40) << "the last pixel is the second file's";
}

TEST_F(ImageIOTest, CloseAlwaysReturns1AndReleasesTheDocument) {
    // Closing with nothing open also returns 1, so the return value does not tell whether a
    // document was released.
    EXPECT_EQ(CallSlot<CloseFn>(object(), kSlotClose), 1);
    WriteFile(dir / "one.qkf", QkfFile(3, 2));
    ASSERT_EQ(Open((dir / "one.qkf").string()), 1);
    const auto before = platform::ReadCounters();
    EXPECT_EQ(CallSlot<CloseFn>(object(), kSlotClose), 1);
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u);
    EXPECT_FALSE(HasDocument(io()));
}

// A successful open does not reset the error code. A host has to go by the return value first,
// because the code may date from an earlier call.
TEST_F(ImageIOTest, Code3SurvivesASuccessfulOpen) {
    EXPECT_EQ(ReadWithoutArguments(), 0);
    EXPECT_EQ(io().errorCode(), kErrorNoDocument);
    ASSERT_EQ(Open(dir.path().string()), 1);
    EXPECT_EQ(io().errorCode(), kErrorNoDocument);
}

TEST_F(ImageIOTest, AddRefObligesOneMoreRelease) {
    // Compares just the low byte of what AddRef returns.
    EXPECT_EQ(CallSlot<AddRefFn>(object(), kSlotAddRef) & 0xFF, 1u);
    EXPECT_EQ(CallSlot<ReleaseFn>(object(), kSlotRelease), nullptr);
    EXPECT_EQ(object()->refCount, 1);
    // Release returns null while references remain and the module handle once the count reaches 0.
    // Destroying the object is a separate step, which the fixture's destructor performs here.
    EXPECT_EQ(CallSlot<ReleaseFn>(object(), kSlotRelease), kModule);
    EXPECT_EQ(object()->refCount, 0);
    EXPECT_EQ(CallSlot<CloseFn>(object(), kSlotClose), 1) << "Release never destroys the object";
}

TEST_F(ImageIOTest, DeletingDestructorClosesTheDocumentAndFreesTheObject) {
    WriteFile(dir / "one.qkf", QkfFile(3, 2));
    ASSERT_EQ(Open((dir / "one.qkf").string()), 1);
    const auto before = platform::ReadCounters();
    // Takes the component away from the fixture, whose destructor would otherwise destroy it a
    // second time.
    ComponentBase* self = std::exchange(io_, nullptr);
    EXPECT_EQ(CallSlot<DestroyFn>(self, kSlotDestroy, uint32_t{1}), static_cast<void*>(self));
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u);
}

TEST(ImageIOTeardown, WithoutTheFreeFlagLeavesAPlainComponentBase) {
    TempDir dir;
    WriteFile(dir / "one.qkf", QkfFile(3, 2));
    // The object lives in a local buffer, so its memory must not be handed to delete. That is why
    // the destroy slot is called with flag 0 below.
    alignas(ImageIO) unsigned char storage[sizeof(ImageIO)];
    auto* io = new (storage) ImageIO(kModule, Services::Default());
    OpenRequest request{};
    ASSERT_EQ(io->Open((dir / "one.qkf").string().c_str(), &request, 1, nullptr), 1);
    // A value other than the initial 1, so the check at the end can tell a count left alone from
    // one that was reset.
    io->refCount = 3;
    const auto before = platform::ReadCounters();
    void* result = CallSlot<DestroyFn>(io, kSlotDestroy, uint32_t{0});
    EXPECT_EQ(result, static_cast<void*>(storage));
    EXPECT_EQ(platform::ReadCounters().pageFrees - before.pageFrees, 1u) << "teardown closed the document";
    const auto* base = reinterpret_cast<ComponentBase*>(storage);
    // Teardown puts the base table back while the module handle and the count keep their values,
    // so the storage can still be read as a ComponentBase.
    EXPECT_EQ(base->table, BaseTable());
    EXPECT_EQ(base->moduleHandle, kModule);
    EXPECT_EQ(base->refCount, 3);
}

// What had been released when each kept component died.
struct TeardownLog {
    std::vector<std::string> events;
    testsupport::CodecScript* codec;
    void Note(const char* who) {
        events.push_back(std::string(who) + (codec->objectsAlive ? " with the codec alive" : " after the codec"));
    }
};

TEST(ImageIOTeardown, ClosesTheDocumentThenReleasesTheResamplerThenTheMemoryCodec) {
    testsupport::ScopedSearchPath search(testsupport::DoublesDir());
    testsupport::DoubleModule collage(siblings::collage::kFile);
    testsupport::DoubleModule resampler(siblings::resample::kFile);
    testsupport::CodecScript script;
    TeardownLog log{{}, &script};
    // The hooks capture nothing and receive the log through the context pointer, so the log must
    // outlive the destruction of the component.
    collage.control().onDestroyContext = &log;
    collage.control().onDestroy = [](void* context) { static_cast<TeardownLog*>(context)->Note("collage"); };
    resampler.control().onDestroyContext = &log;
    resampler.control().onDestroy = [](void* context) { static_cast<TeardownLog*>(context)->Note("resampler"); };

    TempDir dir;
    const std::string album = (dir / "album.qyy").string();
    WriteFile(album, {});
    auto* io = new ImageIO(kModule, testsupport::ScriptedServices(script));
    // The collage document keeps its component, a fit delivery leaves the kept
    // resampler, an in-memory decode the codec object and its result.
    OpenRequest open{};
    open.size = sizeof open;
    ASSERT_EQ(CallSlot<OpenFn>(io, kSlotOpen, album.c_str(), &open, int32_t{1}, static_cast<ImageDesc*>(nullptr)), 1);
    // Eight pixels of three bytes make rows of 24 bytes, and six rows make 144.
    std::vector<uint8_t> hostBytes(24 * 6);
    ImageDesc host{0, 8, 6, 24, 1, 24, hostBytes.data()};
    ReadRequest fit{};
    fit.size = sizeof fit;
    fit.deliveryMode = 1;
    ASSERT_EQ(CallSlot<ReadFn>(io, kSlotRead, &fit, int32_t{1}, &host, static_cast<void*>(nullptr), int32_t{0}), 1);
    script.info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Two rows of 8 bytes: 2 pixels take 6 bytes, padded to a multiple of four. The scripted codec
    // supplies this picture, so the four encoded bytes below need not be a real image.
    script.rows.assign(16, 0);
    const uint8_t encoded[4] = {1, 2, 3, 4};
    ImageDesc* decoded = nullptr;
    ASSERT_EQ(CallSlot<DecodeFromMemoryFn>(io, kSlotDecodeFromMemory, encoded, uint32_t{sizeof encoded}, uint32_t{3},
                                           &decoded),
              1);
    ASSERT_EQ(collage.control().liveObjects, 1);
    ASSERT_EQ(resampler.control().liveObjects, 1) << "the kept one; the delivery's own is gone";
    ASSERT_EQ(script.objectsAlive, 1);
    ASSERT_TRUE(decoded->bits);
    // The fit delivery has already destroyed a resampler of its own, and the hook logged it.
    // Clearing here leaves just the events of the teardown.
    log.events.clear();

    CallSlot<DestroyFn>(io, kSlotDestroy, uint32_t{1});
    // Both entries were made while the codec existed, and the next line finds it gone, so it was
    // released last.
    EXPECT_EQ(log.events, (std::vector<std::string>{"collage with the codec alive", "resampler with the codec alive"}));
    EXPECT_EQ(script.objectsAlive, 0);
    EXPECT_EQ(collage.control().liveObjects, 0);
    EXPECT_EQ(resampler.control().liveObjects, 0);
}

}  // namespace
