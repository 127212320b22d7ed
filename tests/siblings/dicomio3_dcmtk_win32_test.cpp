// DCMTK linked statically into dicomio3.dll, as into this program: the module's
// registrations live in its own copy and never reach the process's.
#include <gtest/gtest.h>

#include "dcmtk_state.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"

namespace testsupport {
namespace {

TEST(DicomWithDcmtkInProcess, TheModulesDcmtkIsItsOwn) {
    const DcmtkState before = CurrentState();
    ASSERT_FALSE(before.jpeg || before.jpegLs || before.rle);
    for (int cycle = 0; cycle < 3; ++cycle) {
        {
            DicomClient client;
            ASSERT_TRUE(client);
            ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom/SC_rgb_jpeg_dcmtk.dcm"))) << "cycle " << cycle;
            EXPECT_EQ(CurrentState(), before) << "the module decodes with its own decoders, cycle " << cycle;
        }
        EXPECT_EQ(CurrentState(), before) << "cycle " << cycle;
    }
}

}  // namespace
}  // namespace testsupport
