#pragma once
// The long operation the desktop program runs (the alignment's search, the fine render of a
// save, publishing, levelling): one stop flag per operation, which the Cancel button at the end
// of the main window's progress bar and the Esc key set, and its progress drawn in that bar.
// While it runs, the rest of the program takes no mouse or keyboard input, so nothing changes
// what the operation reads.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "core/image/progress.h"
#include "desktop/windows/main_window.h"

namespace rr {

struct App;

class RunningOperation : public StoppableProgress, private QObject {
public:
    /// Starts an operation: `caption` (" Aligning") in the progress bar on `colour`, the bar
    /// empty, the Cancel button shown and Esc listened for. The busy flag is the caller's.
    RunningOperation(App& app, const QString& caption, Rgb colour = {0, 128, 0});
    /// Hides the Cancel button and stops listening for Esc; the bar keeps what it showed last.
    ~RunningOperation() override;
    RunningOperation(const RunningOperation&) = delete;
    RunningOperation& operator=(const RunningOperation&) = delete;

    /// A stage begins: its name in the progress bar (from any thread).
    void Stage(std::string_view name) override;
    /// The fraction done, drawn in the progress bar (from any thread; on the program's own
    /// thread the bar is drawn at once and pending events run, so Cancel and Esc are heard).
    /// False once a stop was asked for.
    bool Advance(double fraction) override;

    /// Runs `work` on a worker thread while the program's events run on this one and the
    /// bar follows the progress. Returns once `work` has ended; an exception it throws (for
    /// instance std::bad_alloc) is thrown again here.
    void RunOnWorker(const std::function<void(Progress&)>& work);

    /// Says briefly in the progress bar how the operation ended (" Align cancelled").
    void Conclude(const QString& words, Rgb colour = {0, 128, 0});
    /// The words for a stopped operation: " <what> cancelled" on dark red.
    void ConcludeCancelled(const QString& what);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Show();  // the stage and the fraction, on the program's own thread

    App& app_;
    Rgb colour_;
    std::atomic<double> fraction_{0.0};
    std::mutex stageLock_;
    std::string stage_;
    bool stageChanged_ = false;
    RunningOperation* outer_ = nullptr;  // an operation this one runs inside of
};

}  // namespace rr
