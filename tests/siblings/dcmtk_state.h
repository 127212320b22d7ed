// DCMTK's process-wide state that dicomio3 touches: its decoders, its colour
// support and its log level, as this process's DCMTK sees them.
#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmimgle/diregbas.h"
#include "dcmtk/oflog/oflog.h"

namespace testsupport {

struct DcmtkState {
    bool jpeg;
    bool jpegLs;
    bool rle;
    const DiRegisterBase* colour;
    int logLevel;
    bool operator==(const DcmtkState&) const = default;
};

inline DcmtkState CurrentState() {
    const auto decodes = [](E_TransferSyntax from) {
        return static_cast<bool>(DcmCodecList::canChangeCoding(from, EXS_LittleEndianExplicit));
    };
    return {decodes(EXS_JPEGProcess14SV1), decodes(EXS_JPEGLSLossless), decodes(EXS_RLELossless),
            DiRegisterBase::Pointer, static_cast<int>(OFLog::getLogger("dcmtk").getLogLevel())};
}

}  // namespace testsupport
