// What a batch command shows while it works: on a terminal a progress bar on
// standard error (done/total, pictures per second, time left) with the failures
// printed above it; otherwise the failures alone. Safe to call from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace host {

class Progress {
public:
    Progress(size_t total, bool shown);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One picture done; `failure`, when not empty, is printed as a line of its own.
    void Done(const std::string& failure);

private:
    void Draw(bool force);
    void Clear();

    std::mutex mutex_;
    const size_t total_;
    const bool shown_;
    size_t done_ = 0;
    const std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_{};
};

// True when standard error is a terminal.
bool ErrorsGoToTerminal();

}  // namespace host
