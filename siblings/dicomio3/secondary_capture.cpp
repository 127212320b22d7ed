/*
 * Builds a DICOM data set in memory from a raster and saves it through a pending file that takes
 * the target's place at the end. SaveSecondaryCapture first has IsWritable check the raster,
 * because PutImagePixel relies on those bounds when it narrows the sizes and multiplies them in 32
 * bits. Attributes and pixels are complete before the pending file is requested, so a failure in
 * building them writes nothing.
 */
#include "secondary_capture.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrda.h"
#include "dcmtk/dcmdata/dcvrtm.h"
#include "pixel_geometry.h"
#include "platform/pending_file.h"

namespace dicomio3 {
namespace {

struct TextAttribute {
    DcmTagKey tag;
    const char* value;
};

// Attributes whose value is fixed: the type 1 ones this image needs and the
// type 2 ones of the patient, study, series and equipment modules, present and empty.
const TextAttribute kFixedAttributes[] = {
    {DCM_SOPClassUID, UID_SecondaryCaptureImageStorage},
    {DCM_PatientName, ""},
    {DCM_PatientID, ""},
    {DCM_PatientBirthDate, ""},
    {DCM_PatientSex, ""},
    {DCM_ReferringPhysicianName, ""},
    {DCM_StudyID, ""},
    {DCM_AccessionNumber, ""},
    {DCM_Modality, "OT"},
    {DCM_SeriesNumber, "1"},
    {DCM_InstanceNumber, "1"},
    {DCM_PatientOrientation, ""},
    {DCM_Manufacturer, ""},
    {DCM_ConversionType, "WSD"},
    {DCM_PhotometricInterpretation, "RGB"},
};

struct UidAttribute {
    DcmTagKey tag;
    const char* root;
};

// Made anew on each save, so saving the same raster twice gives two separate studies, not two
// copies of one instance.
const UidAttribute kFreshUids[] = {
    {DCM_StudyInstanceUID, SITE_STUDY_UID_ROOT},
    {DCM_SeriesInstanceUID, SITE_SERIES_UID_ROOT},
    {DCM_SOPInstanceUID, SITE_INSTANCE_UID_ROOT},
};

const DcmTagKey kDateAttributes[] = {DCM_StudyDate, DCM_ContentDate, DCM_DateOfSecondaryCapture};
const DcmTagKey kTimeAttributes[] = {DCM_StudyTime, DCM_ContentTime, DCM_TimeOfSecondaryCapture};

// DICOM stores rows and columns as 16-bit values; the reader of this module
// takes only pictures whose padded rows fit in 32 bits.
bool IsWritable(const imageio3::ImageDesc& raster) {
    // The sign tests come before the casts to unsigned, where a negative width would turn huge.
    // The stride test also turns away bottom-up rasters described by a negative stride.
    return raster.bits && raster.width > 0 && raster.height > 0 &&
           raster.width <= std::numeric_limits<Uint16>::max() &&
           raster.height <= std::numeric_limits<Uint16>::max() &&
           FitsPixelRows(static_cast<uint64_t>(raster.width), static_cast<uint64_t>(raster.height)) &&
           int64_t{raster.stride} >= int64_t{raster.width} * 3;
}

bool PutDescriptiveAttributes(DcmDataset& dataset) {
    for (const auto& attribute : kFixedAttributes)
        if (dataset.putAndInsertString(attribute.tag, attribute.value).bad()) return false;
    for (const auto& attribute : kFreshUids) {
        char uid[100];
        if (dataset.putAndInsertString(attribute.tag, dcmGenerateUniqueIdentifier(uid, attribute.root)).bad())
            return false;
    }
    // Read once, so the study, content and capture stamps agree.
    OFString date;
    OFString time;
    if (DcmDate::getCurrentDate(date).bad() || DcmTime::getCurrentTime(time).bad()) return false;
    for (const auto& tag : kDateAttributes)
        if (dataset.putAndInsertOFStringArray(tag, date).bad()) return false;
    for (const auto& tag : kTimeAttributes)
        if (dataset.putAndInsertOFStringArray(tag, time).bad()) return false;
    return true;
}

bool PutImagePixel(DcmDataset& dataset, const imageio3::ImageDesc& raster) {
    // Three interleaved 8-bit samples per pixel; the high bit is 7 because bits are counted from
    // 0.
    const struct {
        DcmTagKey tag;
        Uint16 value;
    } numbers[] = {
        {DCM_SamplesPerPixel, 3},
        {DCM_PlanarConfiguration, 0},
        {DCM_Rows, static_cast<Uint16>(raster.height)},
        {DCM_Columns, static_cast<Uint16>(raster.width)},
        {DCM_BitsAllocated, 8},
        {DCM_BitsStored, 8},
        {DCM_HighBit, 7},
        {DCM_PixelRepresentation, 0},
    };
    for (const auto& number : numbers)
        if (dataset.putAndInsertUint16(number.tag, number.value).bad()) return false;

    const uint32_t width = static_cast<uint32_t>(raster.width);
    const uint32_t height = static_cast<uint32_t>(raster.height);
    auto pixels = std::make_unique<DcmPixelData>(DCM_PixelData);
    pixels->setVR(EVR_OB);
    Uint8* rgb = nullptr;
    // The product fits 32 bits because FitsPixelRows already held the padded rows to that limit:
    // 40000 x 40000 would need 4,800,000,000 bytes and never gets here.
    if (pixels->createUint8Array(width * height * 3, rgb).bad() || !rgb) return false;
    for (uint32_t y = 0; y < height; ++y) {
        // Each source row is found from the stride, as bgr stops after the last pixel: 5 pixels
        // may take 15 bytes of a 16-byte row. The rgb pointer just runs on, since the rows written
        // here have no padding.
        const uint8_t* bgr = raster.bits + static_cast<size_t>(y) * static_cast<size_t>(raster.stride);
        for (uint32_t x = 0; x < width; ++x, bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    // Ownership passes only after the insert succeeds; on failure the unique_ptr still frees the
    // element.
    if (dataset.insert(pixels.get()).bad()) return false;
    pixels.release();  // the dataset owns it now
    return true;
}

}  // namespace

bool SaveSecondaryCapture(const char* path, const imageio3::ImageDesc& raster) {
    if (!path || !*path || !IsWritable(raster)) return false;
    DcmFileFormat file;
    DcmDataset& dataset = *file.getDataset();
    if (!PutDescriptiveAttributes(dataset) || !PutImagePixel(dataset, raster)) return false;

    const auto replacement = platform::PendingFile::Beside(path);
    if (!replacement) return false;
    if (file.saveFile(replacement->path().c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength).bad())
        return false;
    // Reached only after a successful save, so a half-written file is never moved to the path.
    return replacement->Replace();
}

}  // namespace dicomio3
