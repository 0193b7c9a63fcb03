#pragma once
// A progress bar on standard error, drawn only when standard error is a terminal.

#include <chrono>
#include <mutex>
#include <string>

namespace rr::cli {

class ProgressBar {
public:
    /// `enabled` false draws nothing (standard error is not a terminal).
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    /// Whether standard error is a terminal.
    static bool StderrIsTerminal();
    /// Redraws the bar for `fraction` (0..1) with `label` after it, at most every 100 ms
    /// unless `force`. Safe to call from several threads.
    void Show(double fraction, const std::string& label, bool force = false);
    /// Removes the bar from the line (before other output).
    void Clear();

private:
    bool enabled_;
    bool drawn_ = false;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace rr::cli
