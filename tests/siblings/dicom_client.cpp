/*
 * Drives the dicomio3 component through its exported functions, each looked up by name in a Call.
 * The constructor loads the component; a caller must check the client before using it, then Open a
 * file before asking for its header, size and pixels. DecodeDicom runs that sequence once with a
 * client of its own.
 */
#include "dicom_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "protocol/sibling_slots.h"
#include "test_support.h"

namespace testsupport {
namespace {

namespace dicom = imageio3::siblings::dicom;
constexpr uint8_t kFill = 0x5a;
constexpr uint8_t kGuard = 0xa5;
constexpr size_t kGuardBytes = 64;

}  // namespace

DicomClient::DicomClient() {
    // The library folder is on the search path only until the constructor returns.
    ScopedSearchPath search(LibDir());
    component_ = imageio3::ComponentRef::Load(dicom::kFile);
}

bool DicomClient::Open(const std::filesystem::path& path) const {
    std::string copy = path.string();
    // Only the low byte of the result counts: 0x100 is a failure, 0x101 a success.
    return (component_.Call<dicom::OpenDicomFn>(dicom::kOpenDicom, copy.data()) & 0xff) != 0;
}

BITMAPINFOHEADER DicomClient::Info() const {
    // make_unique zeroes the structure, so a field the component leaves alone reads 0.
    auto info = std::make_unique<BITMAPINFO>();
    component_.Call<dicom::GetDicomInfoFn>(dicom::kGetDicomInfo, info.get());
    return info->bmiHeader;
}

uint32_t DicomClient::PixelDataSize() const {
    uint32_t size = 0;
    component_.Call<dicom::GetPixelDataSizeFn>(dicom::kGetPixelDataSize, &size);
    return size;
}

std::vector<uint8_t> DicomClient::Pixels() const {
    const uint32_t size = PixelDataSize();
    std::vector<uint8_t> buffer(size + kGuardBytes, kGuard);
    // The non-zero fill exposes bytes inside the buffer that were never written, such as row
    // padding, while the 64 guard bytes after it expose writes beyond the end.
    std::fill_n(buffer.begin(), size, kFill);
    component_.Call<dicom::GetPixelDataFn>(dicom::kGetPixelData, static_cast<void*>(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](uint8_t b) { return b == kGuard; }))
        << "GetPixelData wrote past the " << size << "-byte buffer";
    buffer.resize(size);
    return buffer;
}

bool DicomClient::Save(const std::string& path, const imageio3::ImageDesc* raster) const {
    return (component_.Call<dicom::SaveDicomFn>(dicom::kSaveDicom, path.c_str(), raster) & 0xff) != 0;
}

std::optional<DecodedPicture> DecodeDicom(const std::filesystem::path& path) {
    DicomClient client;
    if (!client) {
        ADD_FAILURE() << "dicomio3 did not load";
        return std::nullopt;
    }
    if (!client.Open(path.string())) return std::nullopt;
    DecodedPicture picture;
    picture.header = client.Info();
    picture.width = picture.header.biWidth;
    picture.height = picture.header.biHeight;
    picture.pixelDataSize = client.PixelDataSize();
    picture.rows = client.Pixels();
    return picture;
}

}  // namespace testsupport
