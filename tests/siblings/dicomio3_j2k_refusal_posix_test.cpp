// JPEG 2000 frames that contradict their data set: refused, with the reason
// dicomio3 logs through DCMTK's logging (read here, where DCMTK is the process's own).
#include <gtest/gtest.h>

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

TEST(DicomJpeg2000Refusals, FramesThatContradictTheDataSetAreRefusedWithTheReason) {
    TempDir folder;
    DicomClient client;
    ASSERT_TRUE(client);
    RefusalLog log;
    StderrCapture errors;
    ASSERT_TRUE(client.Open(DicomCorpusFile("pydicom-data/693_J2KR.dcm")));
    EXPECT_EQ(log.Take(), "");
    for (const auto& contradiction : kContradictions) {
        SCOPED_TRACE(contradiction.name);
        const auto path = folder / "contradiction.dcm";
        contradiction.make(path);
        EXPECT_FALSE(client.Open(path.string()));
        const std::string logged = log.Take();
        EXPECT_NE(logged.find(contradiction.reason), std::string::npos) << logged;
    }
    EXPECT_EQ(errors.Finish(), "");
}

}  // namespace
}  // namespace testsupport
