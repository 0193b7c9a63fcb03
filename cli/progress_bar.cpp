/*
 * Draws a 30-cell text bar on standard error, rewriting one line with a carriage return and
 * erasing the rest of it with an ANSI clear-to-end sequence. A mutex serialises Show and Clear,
 * and drawn_ tells Clear whether there is a line to erase.
 */
#include "cli/progress_bar.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>

namespace rr::cli {

bool ProgressBar::StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void ProgressBar::Show(double fraction, const std::string& label, bool force) {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    constexpr int kWidth = 30;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Rounds to the nearest cell: 0.52 gives int(16.1) = 16 '#' and 14 '.'.
    const int filled = int(fraction * kWidth + 0.5);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%% %s\033[K", bar.c_str(), int(fraction * 100.0 + 0.5), label.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Clear() {
    if (!enabled_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (drawn_) std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace rr::cli
