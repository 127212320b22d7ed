#include "dicom_picture.h"

#include <algorithm>
#include <cstring>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/oflog/oflog.h"
#include "j2k_pixel_data.h"
#include "jpeg_frame.h"
#include "pixel_geometry.h"

namespace dicomio3 {
namespace {

using RowConverter = void (*)(const uint8_t* source, uint8_t* row, uint32_t width);

void GreyRow(const uint8_t* source, uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, row += 3) row[0] = row[1] = row[2] = source[x];
}

void RgbRow(const uint8_t* source, uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, source += 3, row += 3) {
        row[0] = source[2];
        row[1] = source[1];
        row[2] = source[0];
    }
}

struct OutputLayout {
    uint32_t samples;
    RowConverter convert;
};

constexpr OutputLayout kGrey{1, &GreyRow};
constexpr OutputLayout kColour{3, &RgbRow};

// Why a file is refused, for whoever turns DCMTK's logging on.
void LogRefusal(const std::string& reason) {
    OFLogger logger = OFLog::getLogger("dcmtk.dicomio3");
    OFLOG_WARN(logger, reason);
}

// Encapsulated frames checked, or decoded, here before DCMTK sees them.
struct FramePreparation {
    bool (*handles)(const OFString& uid);
    bool (*prepare)(DcmDataset& dataset, std::string& reason);
    bool decodesToNative;  // the frame is put back as native pixel data
};
constexpr FramePreparation kPreparations[] = {
    {&IsJ2kTransferSyntax, &DecodeFirstJ2kFrame, true},
    {&IsJpegTransferSyntax, &CheckFirstJpegFrame, false},
};

// The transfer syntax the frame is decoded from: DCMTK's own, or native pixel
// data made here from a JPEG 2000 frame, which DCMTK does not decode.
bool PrepareFrame(DcmFileFormat& file, E_TransferSyntax& syntax) {
    DcmDataset& dataset = *file.getDataset();
    syntax = dataset.getOriginalXfer();
    OFString uid;
    if (!file.getMetaInfo() || file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, uid).bad()) return true;
    const auto preparation = std::find_if(std::begin(kPreparations), std::end(kPreparations),
                                          [&](const FramePreparation& p) { return p.handles(uid); });
    if (preparation == std::end(kPreparations)) return true;
    std::string reason;
    if (!preparation->prepare(dataset, reason)) {
        LogRefusal(reason);
        return false;
    }
    if (preparation->decodesToNative) syntax = EXS_LittleEndianExplicit;
    return true;
}

}  // namespace

std::unique_ptr<DicomPicture> DicomPicture::Open(const char* path) {
    std::unique_ptr<DicomPicture> picture(new DicomPicture);
    if (!path || !*path || picture->file_.loadFile(path).bad()) return nullptr;
    if (!picture->Decode()) return nullptr;
    return picture;
}

// The size is checked before DCMTK decodes, so a header claiming a huge picture
// is refused before anything is allocated for it.
bool DicomPicture::Decode() {
    DcmDataset* dataset = file_.getDataset();
    Uint16 rows = 0;
    Uint16 columns = 0;
    if (!dataset || dataset->findAndGetUint16(DCM_Rows, rows).bad() ||
        dataset->findAndGetUint16(DCM_Columns, columns).bad() || !FitsPixelRows(columns, rows))
        return false;

    E_TransferSyntax syntax = EXS_Unknown;
    if (!PrepareFrame(file_, syntax)) return false;
    // Partial access reads and decodes the first frame only, not all of a multi-frame file.
    image_ = std::make_unique<DicomImage>(&file_, syntax, CIF_UsePartialAccessToPixelData, 0, 1);
    if (image_->getStatus() != EIS_Normal || !FitsPixelRows(image_->getWidth(), image_->getHeight()))
        return false;
    width_ = static_cast<uint32_t>(image_->getWidth());
    height_ = static_cast<uint32_t>(image_->getHeight());

    // The file's first window, else min-max; should both fail, DCMTK's default stands.
    if (image_->isMonochrome() && !(image_->getWindowCount() > 0 && image_->setWindow(0)))
        image_->setMinMaxWindow(0);
    return true;
}

uint32_t DicomPicture::pixelDataSize() const {
    return static_cast<uint32_t>(RowStride(width_) * height_);
}

bool DicomPicture::Render(uint8_t* rows) {
    const OutputLayout& layout = image_->isMonochrome() ? kGrey : kColour;
    const uint64_t sourceStride = uint64_t{width_} * layout.samples;
    if (image_->getOutputDataSize(8) < sourceStride * height_) return false;
    const auto* source = static_cast<const uint8_t*>(image_->getOutputData(8, 0, 0));
    if (!source) return false;

    const uint64_t stride = RowStride(width_);
    const size_t padding = static_cast<size_t>(stride - uint64_t{width_} * 3);
    for (uint32_t y = 0; y < height_; ++y) {
        uint8_t* row = rows + y * stride;
        layout.convert(source + y * sourceStride, row, width_);
        std::memset(row + uint64_t{width_} * 3, 0, padding);
    }
    image_->deleteOutputData();
    return true;
}

}  // namespace dicomio3
