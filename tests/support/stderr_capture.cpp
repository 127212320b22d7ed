#include "stderr_capture.h"

#include <unistd.h>

namespace testsupport {

StderrCapture::StderrCapture() : file_(std::tmpfile()) {
    if (!file_) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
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
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace testsupport
