// With DCMTK loaded by the process itself, so that it outlives each load of
// dicomio3: what the module registers in DCMTK it takes back when it is unloaded
// (a decoder left registered would point into an unloaded library), and what the
// process registered itself it leaves alone.
#include <gtest/gtest.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmimage/diregist.h"  // colour support of this process, as DCMTK programs register it
#include "dcmtk/dcmimgle/diregbas.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/oflog/oflog.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"

namespace testsupport {
namespace {

struct DcmtkState {
    bool jpeg;
    bool jpegLs;
    bool rle;
    const DiRegisterBase* colour;
    int logLevel;
    bool operator==(const DcmtkState&) const = default;
};

DcmtkState CurrentState() {
    const auto decodes = [](E_TransferSyntax from) {
        return static_cast<bool>(DcmCodecList::canChangeCoding(from, EXS_LittleEndianExplicit));
    };
    return {decodes(EXS_JPEGProcess14SV1), decodes(EXS_JPEGLSLossless), decodes(EXS_RLELossless),
            DiRegisterBase::Pointer, static_cast<int>(OFLog::getLogger("dcmtk").getLogLevel())};
}

TEST(DicomWithDcmtkInProcess, RegistrationsAreTakenBackAtEveryUnload) {
    const DcmtkState before = CurrentState();
    ASSERT_FALSE(before.jpeg || before.jpegLs || before.rle);
    for (int cycle = 0; cycle < 3; ++cycle) {
        {
            DicomClient client;
            ASSERT_TRUE(client);
            ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom/SC_rgb_jpeg_dcmtk.dcm"))) << "cycle " << cycle;
            const DcmtkState loaded = CurrentState();
            EXPECT_TRUE(loaded.jpeg && loaded.jpegLs && loaded.rle);
            EXPECT_EQ(loaded.colour, before.colour) << "colour support is DCMTK's own";
            EXPECT_EQ(loaded.logLevel, static_cast<int>(OFLogger::OFF_LOG_LEVEL));
        }
        EXPECT_EQ(CurrentState(), before) << "cycle " << cycle;
    }
}

TEST(DicomWithDcmtkInProcess, DecodersTheProcessRegisteredStayRegistered) {
    DJDecoderRegistration::registerCodecs();
    {
        DicomClient client;
        ASSERT_TRUE(client);
        EXPECT_TRUE(client.Open(DicomCorpusFile("pydicom/JPGExtended.dcm")));
    }
    EXPECT_TRUE(CurrentState().jpeg);
    DJDecoderRegistration::cleanup();
}

}  // namespace
}  // namespace testsupport
