// One codec format through every way a host reaches it: the in-memory decode with
// the follow-up calls, the header read from a file, and the module's own
// DecodeFromMemory. Built once per format: IMAGEIO3_FUZZ_TYPE is the in-memory
// type code (0 recognises by content), IMAGEIO3_FUZZ_FILE the scratch file name,
// whose extension is the hint a path gives.
#include "component/image_io.h"
#include "fuzz_target.h"
#include "harness.h"

namespace {

constexpr uint32_t kType = IMAGEIO3_FUZZ_TYPE;

void DecodeInMemory(const uint8_t* data, size_t size) {
    auto codec = CreateCodecImage(0);
    if (!codec) fuzz::Fail("no codec object");
    if (codec->DecodeImage(data, static_cast<uint32_t>(size), kType)) fuzz::DriveDecoded(*codec);
}

void ReadHeaderFromFile(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile(IMAGEIO3_FUZZ_FILE, data, size);
    auto codec = CreateCodecImage(0);
    if (!codec) fuzz::Fail("no codec object");
    BITMAPINFO info{};
    if (codec->DecodeImageHeader(path.c_str()) && !codec->GetBITMAPINFO(&info))
        fuzz::Fail("GetBITMAPINFO fails after a successful header read");
}

void DecodeThroughModule(const uint8_t* data, size_t size) {
    using namespace imageio3;
    ImageIO io(nullptr, Services::Default());
    ImageDesc* result = nullptr;
    if (!CallSlot<DecodeFromMemoryFn>(&io, kSlotDecodeFromMemory, data, static_cast<uint32_t>(size), kType,
                                      &result))
        return;
    if (!result || !result->bits || result->height <= 0 || result->width <= 0)
        fuzz::Fail("DecodeFromMemory succeeds without a raster");
    if (result->stride < int64_t{result->width} * 3) fuzz::Fail("DecodeFromMemory rows shorter than their pixels");
    fuzz::Touch(result->bits, static_cast<size_t>(result->stride) * static_cast<size_t>(result->height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    fuzz::PageBalance balance;
    DecodeInMemory(data, size);
    ReadHeaderFromFile(data, size);
    DecodeThroughModule(data, size);
    return 0;
}
