/*
 * Sends standard error into an unnamed temporary file from construction until Finish() or the
 * destructor, whichever comes first, puts it back.
 */
#include "stderr_capture.h"

#include <utility>

#include "system.h"

namespace testsupport {

StderrCapture::StderrCapture() : file_(std::tmpfile()) {
    if (file_) restore_ = system::RedirectStderr(file_);
}

StderrCapture::~StderrCapture() {
    Restore();
    if (file_) std::fclose(file_);
}

std::string StderrCapture::Finish() {
    Restore();
    if (!file_) return "standard error could not be captured";
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

void StderrCapture::Restore() {
    // Emptied before the call, so the destructor after Finish() does not restore a second time.
    if (restore_) std::exchange(restore_, nullptr)();
}

}  // namespace testsupport
