#include "dcmtk_runtime.h"

#include <iterator>
#include <mutex>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/oflog/oflog.h"

namespace dicomio3 {
namespace {

// One family of decoders. A family that somebody else in the process registered
// already is left to its owner: registering it again would do nothing, and
// cleaning it up would take it away from them.
struct DecoderFamily {
    E_TransferSyntax probe;
    void (*registerCodecs)();
    void (*cleanup)();
};

const DecoderFamily kDecoders[] = {
    {EXS_JPEGProcess14SV1, [] { DJDecoderRegistration::registerCodecs(); }, &DJDecoderRegistration::cleanup},
    {EXS_JPEGLSLossless, [] { DJLSDecoderRegistration::registerCodecs(); }, &DJLSDecoderRegistration::cleanup},
    {EXS_RLELossless, [] { DcmRLEDecoderRegistration::registerCodecs(); }, &DcmRLEDecoderRegistration::cleanup},
};
constexpr size_t kDecoderCount = std::size(kDecoders);

class DcmtkRuntime {
public:
    DcmtkRuntime()
        : logger_(OFLog::getLogger("dcmtk")),
          previousLevel_(logger_.getLogLevel()) {
        logger_.setLogLevel(OFLogger::OFF_LOG_LEVEL);
    }

    ~DcmtkRuntime() {
        for (size_t i = kDecoderCount; i-- > 0;)
            if (owned_[i]) kDecoders[i].cleanup();
        logger_.setLogLevel(previousLevel_);
    }

    DcmtkRuntime(const DcmtkRuntime&) = delete;
    DcmtkRuntime& operator=(const DcmtkRuntime&) = delete;

    // Checked at every operation: the module outlives its users, and a process
    // that cleans up decoders it registered itself may take ours with them.
    void EnsureDecoders() {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < kDecoderCount; ++i) {
            if (DcmCodecList::canChangeCoding(kDecoders[i].probe, EXS_LittleEndianExplicit)) continue;
            kDecoders[i].registerCodecs();
            owned_[i] = true;
        }
    }

private:
    OFLogger logger_;
    dcmtk::log4cplus::LogLevel previousLevel_;
    std::mutex mutex_;
    bool owned_[kDecoderCount] = {};
};

}  // namespace

void EnsureDcmtkReady() {
    // A function-local static: constructed once under the language's guard, and
    // destroyed when the process ends (the module is never unloaded before).
    static DcmtkRuntime runtime;
    runtime.EnsureDecoders();
}

}  // namespace dicomio3
