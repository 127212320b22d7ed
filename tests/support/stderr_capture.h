// What the process writes to standard error during a scope, libraries included.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture; what was written.
    std::string Finish();

private:
    void Restore();

    std::FILE* file_;
    std::function<void()> restore_;
};

}  // namespace testsupport
