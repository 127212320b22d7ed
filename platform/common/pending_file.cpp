/*
 * Opens a pending file for a target, or writes and replaces in one call, reporting any refusal.
 */
#include "platform/pending_file.h"

#include "save_target.h"

namespace platform {

std::unique_ptr<PendingFile> PendingFile::Beside(const char* target, SaveRefusal* refusal) {
    SaveRefusal why = SaveRefusal::None;
    auto file = detail::OpenBeside(target, why);
    if (refusal) *refusal = why;
    return file;
}

bool ReplaceFile(const char* target, std::span<const uint8_t> bytes, SaveRefusal* refusal) {
    SaveRefusal why = SaveRefusal::None;
    const auto file = detail::OpenBeside(target, why);
    // Replace runs only after the whole Write succeeded.
    const bool replaced = file && file->Write(bytes) && file->Replace();
    // Without a file, the reason from OpenBeside stands.
    if (file) why = file->refusal();
    if (refusal) *refusal = why;
    return replaced;
}

}  // namespace platform
