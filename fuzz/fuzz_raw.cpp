// A native raw raster file (qkf or tem, by IMAGEIO3_FUZZ_FILE's extension)
// opened as a host opens it: attach, header read, full load.
#include "document/image_document.h"
#include "fuzz_target.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace imageio3;
    fuzz::PageBalance balance;
    const std::string path = fuzz::WriteScratchFile(IMAGEIO3_FUZZ_FILE, data, size);
    const Services services = Services::Default();
    ImageDocument document(services);
    if (!document.Attach(path.c_str())) fuzz::Fail("cannot attach the scratch file");
    if (!document.ReadInfo(0, 0)) return 0;
    if (!document.Load(LoadOptions{}) || !document.desc().bits) return 0;
    const ImageDesc& desc = document.desc();
    if (desc.width < 0 || desc.height < 0 || desc.stride < int64_t{desc.width} * 3)
        fuzz::Fail("a raster smaller than its pixels");
    fuzz::Touch(desc.bits, static_cast<size_t>(desc.stride) * static_cast<size_t>(desc.height));
    return 0;
}
