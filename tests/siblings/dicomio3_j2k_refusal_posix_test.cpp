// JPEG 2000 and JPEG frames that contradict their data set, or whose bytes are
// too few for the picture they claim: refused, with the reason
// dicomio3 logs through DCMTK's logging (read here, where DCMTK is the process's own).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/oflog/oflog.h"
#include "dcmtk/oflog/spi/logevent.h"
#include "dicom_client.h"
#include "dicom_fixtures.h"
#include "stderr_capture.h"
#include "test_support.h"

namespace testsupport {
namespace {

namespace log4cplus = dcmtk::log4cplus;

class Collector : public log4cplus::Appender {
public:
    explicit Collector(std::vector<std::string>& messages) : messages_(messages) {}
    ~Collector() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        messages_.push_back(event.getMessage().c_str());
    }

private:
    std::vector<std::string>& messages_;
};

// What dicomio3 warns about while the scope lasts, kept from the console.
class RefusalLog {
public:
    RefusalLog() : logger_(OFLog::getLogger("dcmtk.dicomio3")) {
        logger_.setLogLevel(OFLogger::WARN_LOG_LEVEL);
        logger_.setAdditivity(false);
        logger_.addAppender(log4cplus::SharedAppenderPtr(new Collector(messages_)));
    }
    ~RefusalLog() {
        logger_.removeAllAppenders();
        logger_.setAdditivity(true);
        logger_.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    }
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    std::string Take() {
        std::string all;
        for (const auto& message : messages_) all += message + "\n";
        messages_.clear();
        return all;
    }

private:
    OFLogger logger_;
    std::vector<std::string> messages_;
};

void Patch(uint16_t element, uint16_t value, const std::filesystem::path& target) {
    // 512 x 512, one sample, 16 bits stored, signed; the code stream's samples
    // are signed, 14 bits, from -2000 to 2492.
    WritePatchedUs(DicomCorpusFile("pydicom-data/693_J2KR.dcm"), 0x0028, element, value, target);
}

struct Contradiction {
    const char* name;
    void (*make)(const std::filesystem::path& target);
    const char* reason;  // a part of what is logged
};

const Contradiction kContradictions[] = {
    {"other rows", [](const auto& t) { Patch(0x0010, 500, t); }, "holds 512x512, 1 component(s)"},
    {"other samples per pixel", [](const auto& t) { Patch(0x0002, 3, t); }, "describes 512x512, 3 component(s)"},
    {"fewer bits stored than the samples need", [](const auto& t) { Patch(0x0101, 10, t); },
     "14-bit signed samples (-2000 to 2492) do not fit 10 bits stored, signed"},
    {"unsigned data set, negative samples", [](const auto& t) { Patch(0x0103, 0, t); },
     "do not fit 16 bits stored, unsigned"},
    {"32 bits allocated", [](const auto& t) { Patch(0x0100, 32, t); }, "32 bits allocated"},
    {"more tiles than the frame holds",
     [](const auto& t) {
         // SIZ's image and tile sizes, 512 x 512 in one tile, become tiles of 4 x 4.
         const std::string sizes("\0\0\x02\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0\x02\0", 24);
         std::string tiles = sizes;
         tiles.replace(16, 8, std::string("\0\0\0\x04\0\0\0\x04", 8));
         WriteReplacedText(DicomCorpusFile("pydicom-data/693_J2KR.dcm"), sizes, tiles, t);
     },
     "16384 tiles take more than its"},
    {"no code stream in the frame",
     [](const auto& t) {
         WriteReplacedText(DicomCorpusFile("pydicom-data/693_J2KR.dcm"), "\xff\x4f\xff\x51", std::string(4, '\0'), t);
     },
     "neither a JPEG 2000 code stream nor a JP2 file"},
};

void ExpectRefused(std::span<const Contradiction> contradictions, const DicomClient& client, RefusalLog& log) {
    TempDir folder;
    for (const auto& contradiction : contradictions) {
        SCOPED_TRACE(contradiction.name);
        const auto path = folder / "contradiction.dcm";
        contradiction.make(path);
        EXPECT_FALSE(client.Open(path.string()));
        const std::string logged = log.Take();
        EXPECT_NE(logged.find(contradiction.reason), std::string::npos) << logged;
    }
}

TEST(DicomJpeg2000Refusals, FramesThatContradictTheDataSetAreRefusedWithTheReason) {
    DicomClient client;
    ASSERT_TRUE(client);
    RefusalLog log;
    StderrCapture errors;
    ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom-data/693_J2KR.dcm")));
    EXPECT_EQ(log.Take(), "");
    ExpectRefused(kContradictions, client, log);
    EXPECT_EQ(errors.Finish(), "");
}

// A frame and its data set made to claim columns x rows, the frame's header being
// `header` followed by its height and width.
void Claim(const char* file, const std::string& header, uint16_t columns, uint16_t rows,
           const std::filesystem::path& target) {
    const auto source = DicomCorpusFile(file);
    const auto big = [](uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; };
    const auto patched = target.parent_path() / "patched.dcm";
    WritePatchedUs(source, 0x0028, 0x0010, rows, patched);
    WritePatchedUs(patched, 0x0028, 0x0011, columns, target);
    // Both files hold 1024 rows of 256 columns.
    WriteReplacedText(target, header + big(1024) + big(256), header + big(rows) + big(columns), patched);
    std::filesystem::rename(patched, target);
}

const std::string kExtended("\xff\xc1\x00\x0b\x0c", 5);  // pydicom/JPEG-lossy.dcm, 9844 bytes
const std::string kLossless("\xff\xc3\x00\x0b\x10", 5);  // pydicom-data/JPEG-LL.dcm, 118986 bytes

const Contradiction kJpegContradictions[] = {
    {"a huge picture in a few blocks", [](const auto& t) { Claim("pydicom/JPEG-lossy.dcm", kExtended, 65500, 21845, t); },
     "first scan codes 22361428 units in"},
    // 65536 blocks would fit its bytes; 4194304 samples do not.
    {"a lossless picture of more samples than its bits",
     [](const auto& t) { Claim("pydicom-data/JPEG-LL.dcm", kLossless, 2048, 2048, t); },
     "first scan codes 4194304 units in"},
    {"a frame header of other rows",
     [](const auto& t) {
         WriteReplacedText(DicomCorpusFile("pydicom/JPEG-lossy.dcm"), kExtended + std::string("\x04\x00", 2),
                           kExtended + std::string("\x03\xe8", 2), t);
     },
     "the JPEG frame holds 256x1000 where the data set describes 256x1024"},
};

TEST(DicomJpegRefusals, FramesThatCannotBeTheirDataSetsPictureAreRefusedWithTheReason) {
    DicomClient client;
    ASSERT_TRUE(client);
    RefusalLog log;
    StderrCapture errors;
    ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom/JPEG-lossy.dcm")));
    ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom-data/JPEG-LL.dcm")));
    EXPECT_EQ(log.Take(), "");
    ExpectRefused(kJpegContradictions, client, log);
    EXPECT_EQ(errors.Finish(), "");
}

}  // namespace
}  // namespace testsupport
