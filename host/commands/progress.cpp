/*
 * Counts finished pictures and keeps one terminal line up to date with them. Draw and Clear take
 * no lock of their own, so they must be called with mutex_ held, as the constructor, the
 * destructor and Done do.
 */
#include "progress.h"

#include "system/system.h"

namespace host {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Clock(double seconds) {
    // Rounds to whole seconds: 89.6 becomes 90 and prints as 1:30.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

bool ErrorsGoToTerminal() { return system::ErrorsGoToTerminal(); }

// A total of 0 hides the bar, which also keeps Draw from dividing by it.
Progress::Progress(size_t total, bool shown)
    : total_(total), shown_(shown && total > 0), start_(std::chrono::steady_clock::now()) {
    const std::lock_guard lock(mutex_);
    Draw(true);
}

Progress::~Progress() {
    const std::lock_guard lock(mutex_);
    Draw(true);
    if (shown_) std::fputc('\n', stderr);
}

void Progress::Done(const std::string& failure) {
    const std::lock_guard lock(mutex_);
    ++done_;
    if (!failure.empty()) {
        // Wipes the bar so the failure gets a clean line; the forced draw below puts the bar back
        // under it.
        Clear();
        std::fprintf(stderr, "%s\n", failure.c_str());
    }
    Draw(!failure.empty() || done_ == total_);
}

void Progress::Clear() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
}

void Progress::Draw(bool force) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - drawn_ < kRedrawEvery) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    // Multiplies first, as done_ / total_ alone would be 0 until the end: 7 of 20 gives 210 / 20 =
    // 10 marks.
    const int filled = static_cast<int>(kBarWidth * done_ / total_);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    const std::string left = rate > 0 ? Clock(static_cast<double>(total_ - done_) / rate) + " left" : "";
    std::fprintf(stderr, "\r\x1b[K[%s] %zu/%zu  %.1f pictures/s  %s", bar.c_str(), done_, total_, rate, left.c_str());
    std::fflush(stderr);
}

}  // namespace host
