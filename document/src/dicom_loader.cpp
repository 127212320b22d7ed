#include <algorithm>
#include <cstring>

#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"
#include "imageio3/messages.h"

namespace imageio3 {
namespace {

namespace dicom = siblings::dicom;

// The DICOM component with the file opened; empty when either fails.
ComponentRef OpenDicomFile(SiblingPath& path) {
    ComponentRef component = ComponentRef::Load(dicom::kFile);
    if (!component) {
        platform::ShowMessage(messages::kNoDicomComponent);
        return {};
    }
    if ((component.Call<dicom::OpenDicomFn>(dicom::kOpenDicom, path.get()) & 0xFF) == 0) return {};
    return component;
}

int32_t DescribeFromInfo(ImageDocument& document, const ComponentRef& component, BITMAPINFO* info) {
    component.Call<dicom::GetDicomInfoFn>(dicom::kGetDicomInfo, info);
    return DescribeReportedSize(document, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
}

// The component's rows are padded to four bytes, the document's to two; the row
// order stays. Pixel data shorter than the picture fills the rows it holds and
// leaves the rest zero.
void CopyPixelRows(const uint8_t* source, uint32_t size, const ImageDesc& desc) {
    const int64_t sourceStride = DibStride(desc.width, 24);
    for (int64_t row = 0; row < desc.height; ++row) {
        const int64_t offset = row * sourceStride;
        if (offset >= size) break;
        const int64_t count = std::min<int64_t>(desc.stride, size - offset);
        std::memcpy(desc.bits + row * desc.stride, source + offset, static_cast<size_t>(count));
    }
}

}  // namespace

int32_t LoadDicom(ImageDocument& document) {
    SiblingPath path(document.path().c_str());
    if (!path) return 0;
    ComponentRef component = OpenDicomFile(path);
    if (!component) return 0;
    {
        platform::PageBuffer info = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
        if (!info) {
            platform::ShowMessage(messages::kNoInfoMemory);
            return 0;
        }
        if (!DescribeFromInfo(document, component, reinterpret_cast<BITMAPINFO*>(info.data()))) return 0;
    }
    const ImageDesc layout = document.desc();
    // A picture of no pixels is described and asks the component for none.
    if (RasterBytes(layout.stride, layout.height) == 0) return 1;
    platform::PageBuffer raster = AllocateRaster(layout);
    if (!raster) return 0;

    uint32_t size = 0;
    component.Call<dicom::GetPixelDataSizeFn>(dicom::kGetPixelDataSize, &size);
    platform::PageBuffer pixels = platform::PageBuffer::Allocate(size);
    if (!pixels) return 0;
    component.Call<dicom::GetPixelDataFn>(dicom::kGetPixelData, static_cast<void*>(pixels.data()));
    ImageDesc rows = layout;
    rows.bits = raster.data();
    CopyPixelRows(pixels.data(), size, rows);
    document.Take(layout, std::move(raster));
    return 1;
}

// `header` is the zero-filled record ReadInfo obtained and releases.
int32_t ReadDicomInfo(ImageDocument& document, BITMAPINFO* header) {
    SiblingPath path(document.path().c_str());
    if (!path || !header) return 0;
    ComponentRef component = OpenDicomFile(path);
    if (!component) return 0;
    return DescribeFromInfo(document, component, header);
}

}  // namespace imageio3
