// A DICOM file read through the DICOM component as the module's loader reads it:
// the component loaded for the one file, OpenDicom, GetDicomInfo, GetPixelDataSize,
// then GetPixelData into a buffer of exactly that size. The component is the
// built module (IMAGEIO3_FUZZ_MODULE_DIR), found the way the module finds it.
// OpenDicom decodes the first frame, so a file whose data set describes rows a
// host could not hold is read up to its pixel data only, with DCMTK, as the
// codec targets read such pictures up to their header.
#include <stdlib.h>

#include <memory>
#include <string>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/oflog/oflog.h"
#include "fuzz_target.h"
#include "harness.h"
#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"

namespace {

namespace dicom = imageio3::siblings::dicom;

// Once: the module search path (read at every load), and DCMTK's logging off,
// as the component turns it off, for the reads made here.
void PrepareOnce() {
    static const bool prepared = [] {
        OFLog::getLogger("dcmtk").setLogLevel(OFLogger::OFF_LOG_LEVEL);
        const char* previous = std::getenv("LD_LIBRARY_PATH");
        std::string path = IMAGEIO3_FUZZ_MODULE_DIR;
        if (previous && *previous) path += std::string(":") + previous;
        return ::setenv("LD_LIBRARY_PATH", path.c_str(), 1) == 0;
    }();
    if (!prepared) fuzz::Fail("cannot set the module search path");
}

// The bytes of the 24-bit rows the data set describes; 0 when DCMTK cannot read
// it, which OpenDicom then refuses itself. Values longer than a few bytes, the
// pixel data among them, stay in the file.
uint64_t DescribedRowBytes(const std::string& path) {
    DcmFileFormat file;
    if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, 64).bad()) return 0;
    Uint16 rows = 0;
    Uint16 columns = 0;
    file.getDataset()->findAndGetUint16(DCM_Rows, rows);
    file.getDataset()->findAndGetUint16(DCM_Columns, columns);
    return uint64_t(imageio3::DibStride(columns, 24)) * rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PrepareOnce();
    std::string path = fuzz::WriteScratchFile("input.dcm", data, size);
    if (DescribedRowBytes(path) > fuzz::kLargestHostBuffer) return 0;
    const auto component = imageio3::ComponentRef::Load(dicom::kFile);
    if (!component) fuzz::Fail("the DICOM component does not load");
    if ((component.Call<dicom::OpenDicomFn>(dicom::kOpenDicom, path.data()) & 0xff) == 0) return 0;

    auto info = std::make_unique<BITMAPINFO>();
    component.Call<dicom::GetDicomInfoFn>(dicom::kGetDicomInfo, info.get());
    const int32_t width = info->bmiHeader.biWidth;
    const int32_t height = info->bmiHeader.biHeight;
    if (width <= 0 || height <= 0) fuzz::Fail("OpenDicom succeeds for a picture without pixels");
    uint32_t bytes = 0;
    if (!component.Call<dicom::GetPixelDataSizeFn>(dicom::kGetPixelDataSize, &bytes))
        fuzz::Fail("GetPixelDataSize fails after a successful OpenDicom");
    if (bytes != uint64_t(imageio3::DibStride(width, 24)) * uint64_t(height))
        fuzz::Fail("GetPixelDataSize disagrees with the picture's rows");
    // As the loader does: no pixels for a picture a host could not hold.
    if (bytes > fuzz::kLargestHostBuffer) return 0;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]());
    if (component.Call<dicom::GetPixelDataFn>(dicom::kGetPixelData, static_cast<void*>(pixels.get())))
        fuzz::Touch(pixels.get(), bytes);
    return 0;
}
