// Eight ImageIO objects of the loaded module on eight threads at once, each
// doing everything a host does with pictures of every kind, round after round:
// every result the same as one object gives on one thread. Under
// ThreadSanitizer (the tsan preset) this is also the test for data races.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/loader.h"
#include "imageio3/imageio3.h"
#include "test_support.h"

namespace {

using namespace imageio3;
using Path = std::filesystem::path;
using testsupport::CorpusDir;
using testsupport::TempDir;

constexpr int kThreads = 8;
constexpr int kRounds = 50;

// FNV-1a over everything each step of a round produced, step by step, so that a
// difference names the picture and the operation.
class Checksums {
public:
    void Step(std::string name) { steps_.push_back({std::move(name), 0xcbf29ce484222325ull}); }
    void Add(const void* data, size_t size) {
        uint64_t& value = steps_.back().value;
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
    void Add(int64_t number) { Add(&number, sizeof number); }
    // An operation's result; a failure is also noted by the step's name.
    void Result(int32_t result) {
        Add(result);
        if (!result) failures_ += steps_.back().name + "; ";
    }
    void Add(const ImageDesc& desc) {
        for (const int64_t field : {int64_t{desc.width}, int64_t{desc.height}, int64_t{desc.stride},
                                    int64_t{desc.planes}, int64_t{desc.bitsPerPixel}})
            Add(field);
    }
    // The first step whose result differs from `other`'s, empty when none does.
    std::string FirstDifference(const Checksums& other) const {
        if (steps_.size() != other.steps_.size()) return "the number of steps";
        for (size_t i = 0; i < steps_.size(); ++i)
            if (steps_[i].value != other.steps_[i].value) return steps_[i].name;
        return {};
    }

    const std::string& failures() const { return failures_; }

private:
    struct Entry {
        std::string name;
        uint64_t value;
    };
    std::vector<Entry> steps_;
    std::string failures_;
};

// A host raster: rows of `bitsPerPixel`, starting out the same for every read.
struct Raster {
    Raster(int32_t width, int32_t height, int16_t bitsPerPixel)
        : bytes(static_cast<size_t>((width * bitsPerPixel / 8 + 1) & ~1) * static_cast<size_t>(height), 0x5a) {
        desc = {0, width, height, (width * bitsPerPixel / 8 + 1) & ~1, 1, bitsPerPixel, bytes.data()};
    }
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
};

enum Delivery : uint8_t { kAsIs = 0, kFit = 1, kFill = 2, kAdapt = 3 };

// One ImageIO object, loaded and released by the family protocol.
class Host {
public:
    Host() : io_(ComponentRef::Load("imageio3.dll")) {}
    explicit operator bool() const { return static_cast<bool>(io_); }

    int32_t Open(const Path& path, uint8_t depthMode, ImageDesc& header) const {
        OpenRequest request{};
        request.size = sizeof request;
        request.depthMode = depthMode;
        header = {};
        return io_.Call<OpenFn>(kSlotOpen, path.string().c_str(), &request, int32_t{1}, &header);
    }
    int32_t Read(Delivery delivery, Raster& raster, Raster* alpha = nullptr) const {
        ReadRequest request{};
        request.size = sizeof request;
        request.deliveryMode = delivery;
        return io_.Call<ReadFn>(kSlotRead, &request, int32_t{1}, &raster.desc,
                                alpha ? static_cast<void*>(&alpha->desc) : nullptr, int32_t{0});
    }
    int32_t Save(const Path& path, const ImageDesc& raster) const {
        SaveRequest request{};
        request.xResolutionNumerator = 300;
        request.xResolutionDenominator = 1;
        request.yResolutionNumerator = 300;
        request.yResolutionDenominator = 1;
        request.quality = 85;
        return io_.Call<SaveFileFn>(kSlotSaveFile, path.string().c_str(), &raster, int32_t{1}, &request);
    }
    // The encoded bytes decoded again, whatever their type, into *decoded.
    int32_t EncodeAndDecode(int32_t type, const ImageDesc& raster, ImageDesc** decoded) const {
        uint8_t* encoded = nullptr;
        int32_t length = 0;
        if (!io_.Call<EncodeToMemoryFn>(kSlotEncodeToMemory, &encoded, &length, type, &raster, int32_t{80}) ||
            length <= 0)
            return 0;
        const std::vector<uint8_t> copy(encoded, encoded + length);
        return io_.Call<DecodeFromMemoryFn>(kSlotDecodeFromMemory, copy.data(), static_cast<uint32_t>(copy.size()),
                                            uint32_t{0}, decoded);
    }

private:
    ComponentRef io_;
};

Path Sample(const char* name) { return Path(IMAGEIO3_TEST_SAMPLES_DIR) / name; }

// A picture of every kind the module opens, JPEG 2000 DICOM among them, copied
// into `folder`: files of the module's own raw formats are opened unshared, so
// two objects opening one such file at the same moment would see it in use.
std::vector<Path> Pictures(const TempDir& folder) {
    std::vector<Path> pictures;
    for (const char* name : {"harbour.jpg", "tower.tif", "sunrise.bmp", "badge.ico", "tiles.gif", "shapes.wmf",
                             "tower.dcm", "sunrise.qkf", "tiles.tem"})
        pictures.push_back(Sample(name));
    for (const char* name : {"dicom/pydicom/SC_rgb_gdcm_KY.dcm", "png/pngsuite/basn6a08.png",
                             "webp/go-image/blue-purple-pink.lossy.webp",
                             "heif/libheif/fuzzing/colors-with-alpha-thumbnail.heic", "avif/pillow/hopper.avif"})
        pictures.push_back(CorpusDir() / name);
    for (Path& picture : pictures) {
        const Path copy = folder / picture.filename().string();
        std::filesystem::copy_file(picture, copy);
        picture = copy;
    }
    pictures.push_back(folder.path());  // the folder picture
    return pictures;
}

void ReadEveryWay(const Host& host, const Path& picture, Checksums& sum, std::optional<Raster>& asIs) {
    sum.Step(picture.filename().string() + " as it is");
    ImageDesc header{};
    sum.Result(host.Open(picture, 0, header));
    sum.Add(header);
    if (header.width <= 0 || header.height <= 0) return;
    asIs.emplace(header.width, header.height, 24);
    sum.Result(host.Read(kAsIs, *asIs));
    sum.Add(asIs->bytes.data(), asIs->bytes.size());
    for (const Delivery delivery : {kFit, kFill}) {
        sum.Step(picture.filename().string() + (delivery == kFit ? " fitted" : " filled"));
        Raster target(96, 64, 24);
        sum.Result(host.Read(delivery, target));
        sum.Add(target.bytes.data(), target.bytes.size());
    }
    sum.Step(picture.filename().string() + " adapted");
    sum.Result(host.Open(picture, 1, header));
    sum.Add(header);
    Raster adapted(header.width, header.height, 32);
    Raster alpha(header.width, header.height, 8);
    sum.Result(host.Read(kAdapt, adapted, &alpha));
    sum.Add(adapted.bytes.data(), adapted.bytes.size());
    sum.Add(alpha.bytes.data(), alpha.bytes.size());
}

constexpr const char* kSavedNames[] = {"saved.jpg", "saved.bmp", "saved.tif", "saved.dcm"};
constexpr int32_t kMemoryTypes[] = {3, 1, 4};  // JPEG, BMP, TIFF

// Saved and opened again; the pixels, not the file, count (a DICOM file carries
// fresh identifiers and the time of its making).
void SaveAndReopen(const Host& host, const ImageDesc& raster, const Path& path, Checksums& sum) {
    sum.Step("saved as " + path.filename().string());
    sum.Result(host.Save(path, raster));
    ImageDesc header{};
    sum.Result(host.Open(path, 0, header));
    sum.Add(header);
    if (header.width <= 0 || header.height <= 0) return;
    Raster again(header.width, header.height, 24);
    sum.Result(host.Read(kAsIs, again));
    sum.Add(again.bytes.data(), again.bytes.size());
}

void CodeInMemory(const Host& host, const ImageDesc& raster, int32_t type, Checksums& sum) {
    sum.Step("coded in memory as type " + std::to_string(type));
    ImageDesc* decoded = nullptr;
    sum.Result(host.EncodeAndDecode(type, raster, &decoded));
    if (!decoded) return;
    sum.Add(*decoded);
    sum.Add(decoded->bits, static_cast<size_t>(decoded->stride) * static_cast<size_t>(decoded->height));
}

// Every picture read every way, then saved in one of the formats and coded in
// memory as one of the types, taken in turn so that a round covers them all
// (a save flushes to disk, and one in each format for every picture would
// make the round a disk benchmark).
Checksums Round(const Host& host, const std::vector<Path>& pictures, const TempDir& scratch) {
    Checksums sum;
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::optional<Raster> asIs;
        ReadEveryWay(host, pictures[i], sum, asIs);
        if (!asIs) continue;
        SaveAndReopen(host, asIs->desc, scratch / kSavedNames[i % std::size(kSavedNames)], sum);
        CodeInMemory(host, asIs->desc, kMemoryTypes[i % std::size(kMemoryTypes)], sum);
    }
    return sum;
}

TEST(Threads, EightObjectsOnEightThreadsGiveWhatOneGivesAlone) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    Checksums expected;
    {
        const Host host;
        ASSERT_TRUE(host);
        const TempDir scratch;
        expected = Round(host, Pictures(scratch), scratch);
    }
    EXPECT_EQ(expected.failures(), "") << "operations that fail even on one thread";

    std::array<std::vector<Checksums>, kThreads> results;
    {
        std::vector<std::jthread> threads;
        for (auto& result : results)
            threads.emplace_back([&result] {
                const Host host;
                const TempDir scratch;
                const std::vector<Path> pictures = Pictures(scratch);
                for (int round = 0; host && round < kRounds; ++round) result.push_back(Round(host, pictures, scratch));
            });
    }
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), size_t{kRounds}) << "thread " << t << " had no ImageIO object";
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(results[t][round].FirstDifference(expected), "") << "thread " << t << ", round " << round;
    }
}

}  // namespace
