// With DCMTK loaded by the process itself, as shared libraries the module shares
// on POSIX: the module, which stays loaded once it
// has been, keeps its registrations in DCMTK across every release, registers
// again what the process took away, and leaves what the process registered itself.
#include <gtest/gtest.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimage/diregist.h"  // colour support of this process, as DCMTK programs register it
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk_state.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"

namespace testsupport {
namespace {

DcmtkState OpenedAndReleased(const char* file) {
    DicomClient client;
    EXPECT_TRUE(client);
    EXPECT_TRUE(client && client.Open(DicomCorpusFile(file))) << file;
    return CurrentState();
}

// Whichever test loaded the module first, its registrations are in place from
// then on, released or not.
TEST(DicomWithDcmtkInProcess, RegistrationsOutliveEveryRelease) {
    const DiRegisterBase* colour = DiRegisterBase::Pointer;
    const DcmtkState first = OpenedAndReleased("pydicom/SC_rgb_jpeg_dcmtk.dcm");
    EXPECT_TRUE(first.jpeg && first.jpegLs && first.rle);
    EXPECT_EQ(first.colour, colour) << "colour support is DCMTK's own";
    EXPECT_EQ(first.logLevel, static_cast<int>(OFLogger::OFF_LOG_LEVEL));
    for (int cycle = 1; cycle < 3; ++cycle)
        EXPECT_EQ(OpenedAndReleased("pydicom/SC_rgb_jpeg_dcmtk.dcm"), first) << "cycle " << cycle;
}

TEST(DicomWithDcmtkInProcess, DecodersTheProcessCleansUpAreRegisteredAgain) {
    DJDecoderRegistration::registerCodecs();
    EXPECT_TRUE(OpenedAndReleased("pydicom/JPGExtended.dcm").jpeg);
    DJDecoderRegistration::cleanup();
    EXPECT_FALSE(CurrentState().jpeg);
    EXPECT_TRUE(OpenedAndReleased("pydicom/JPGExtended.dcm").jpeg);
}

}  // namespace
}  // namespace testsupport
