// dicomio3: DICOM files. GetPixelData fills rows padded to four bytes.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace dicom = imageio3::siblings::dicom;
using imageio3::ComponentBase;

// Rows are rounded up to a multiple of four: 5 pixels take 15 bytes, (15 + 3) / 4 * 4 = 16, so 7
// rows need 112 bytes.
uint32_t ComputedSize() {
    const Control& c = TheControl();
    return static_cast<uint32_t>(((c.width * 3 + 3) / 4) * 4 * c.height);
}

uint32_t IMAGEIO3_SLOT OpenDicom(ComponentBase*, char* path) {
    Record(dicom::kOpenDicom, path);
    return static_cast<uint32_t>(ResultFor(dicom::kOpenDicom));
}

// observed[0]: 1 when the record arrived zero-filled.
int32_t IMAGEIO3_SLOT GetDicomInfo(ComponentBase*, BITMAPINFO* info) {
    // The zero check has to come before the header fields are written below.
    Record(dicom::kGetDicomInfo, nullptr, {Addr(info)}).observed[0] = AllZero(info, sizeof *info);
    // 40 is the byte size of a BITMAPINFOHEADER, without the colour table that follows it in
    // BITMAPINFO.
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = TheControl().width;
    info->bmiHeader.biHeight = TheControl().height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    return ResultFor(dicom::kGetDicomInfo);
}

// observed[0]: the value *size held on entry.
int32_t IMAGEIO3_SLOT GetPixelDataSize(ComponentBase*, uint32_t* size) {
    // Logs the incoming value before it is overwritten.
    Record(dicom::kGetPixelDataSize, nullptr, {Addr(size)}).observed[0] = *size;
    *size = TheControl().pixelDataSize ? TheControl().pixelDataSize : ComputedSize();
    return ResultFor(dicom::kGetPixelDataSize);
}

int32_t IMAGEIO3_SLOT GetPixelData(ComponentBase*, void* buffer) {
    Record(dicom::kGetPixelData, nullptr, {Addr(buffer)});
    const Control& c = TheControl();
    // Makes the same choice as GetPixelDataSize, so the bytes written match the size reported. The
    // caller's buffer must hold that many.
    const uint32_t size = c.pixelDataSize ? c.pixelDataSize : ComputedSize();
    const int64_t stride = ((c.width * 3 + 3) / 4) * 4;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A width of 0 gives stride 0, and the test on stride then prevents a division by zero.
    // Otherwise the flat index is split into row and column: with stride 16, byte 17 is row 1,
    // column 1. A configured size beyond the picture simply continues the pattern into further
    // rows.
    for (uint32_t i = 0; stride > 0 && i < size; ++i)
        bytes[i] = PatternByte(c.pixelSeed, i / stride, i % stride);
    // The buffer is filled even when the configured answer is a failure.
    return ResultFor(dicom::kGetPixelData);
}

// observed: width, height, stride of the raster, checksum of its pixel bytes.
uint32_t IMAGEIO3_SLOT SaveDicom(ComponentBase*, const char* path, const imageio3::ImageDesc* raster) {
    auto& call = Record(dicom::kSaveDicom, path, {Addr(raster)});
    call.observed[0] = raster->width;
    call.observed[1] = raster->height;
    call.observed[2] = raster->stride;
    // The sum covers row padding too, so bits must point to stride x height readable bytes.
    call.observed[3] = Checksum(raster->bits, static_cast<size_t>(raster->stride) * raster->height);
    return static_cast<uint32_t>(ResultFor(dicom::kSaveDicom));
}

const Table& TheTable() {
    static const Table table{
        {dicom::kOpenDicom, imageio3::AsSlot<dicom::OpenDicomFn>(&OpenDicom)},
        {dicom::kGetDicomInfo, imageio3::AsSlot<dicom::GetDicomInfoFn>(&GetDicomInfo)},
        {dicom::kGetPixelDataSize, imageio3::AsSlot<dicom::GetPixelDataSizeFn>(&GetPixelDataSize)},
        {dicom::kGetPixelData, imageio3::AsSlot<dicom::GetPixelDataFn>(&GetPixelData)},
        {dicom::kSaveDicom, imageio3::AsSlot<dicom::SaveDicomFn>(&SaveDicom)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
