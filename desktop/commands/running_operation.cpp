/*
 * Shows a long operation's stage and fraction in the main window's progress bar and collects a
 * stop request from the Cancel button or Esc. Operations nest: each puts itself in app.operation
 * and remembers the outer one, which gets the Cancel button back when the inner one ends. While
 * one exists, an application-wide event filter takes input from every widget but Cancel. Stage and
 * Advance may be called from any thread; only calls on the program's thread touch widgets, and
 * RunOnWorker keeps that thread's events running while the work goes on elsewhere.
 */
#include "desktop/commands/running_operation.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "core/image/numerics.h"
#include "desktop/app.h"
#include "desktop/windows/main_window.h"

namespace rr {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kCancelledColour{128, 0, 0};

// False before a QCoreApplication exists, so then nothing is drawn from Stage or Advance.
bool OnProgramThread() { return QCoreApplication::instance() && QThread::currentThread() == qApp->thread(); }

// The user's input that could change what an operation reads: taken from every widget but the
// Cancel button while the operation runs.
bool IsInput(QEvent::Type type) {
    // Mouse moves, hovers, paints and other events pass, so windows still repaint and the pointer
    // still updates.
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TouchBegin: return true;
        default: return false;
    }
}

}  // namespace

RunningOperation::RunningOperation(App& app, const QString& caption, Rgb colour) : app_(app), colour_(colour) {
    outer_ = app_.operation;
    app_.operation = this;
    if (MainWindow* main = app_.mainWindow) {
        main->SetProgressLabel(colour_, kWhite, caption);
        main->SetProgressWidth(0);
        main->ShowCancel([this] { RequestStop(); });
    }
    // Installed on the application, the filter sees every object's events before they arrive.
    if (QCoreApplication* qapp = QCoreApplication::instance()) qapp->installEventFilter(this);
}

RunningOperation::~RunningOperation() {
    if (QCoreApplication* qapp = QCoreApplication::instance()) qapp->removeEventFilter(this);
    if (MainWindow* main = app_.mainWindow) {
        if (outer_ == nullptr) {
            main->HideCancel();
        } else {
            RunningOperation* outer = outer_;
            // Ending a nested operation hands Cancel back to the enclosing one instead of hiding
            // it.
            main->ShowCancel([outer] { outer->RequestStop(); });
        }
    }
    app_.operation = outer_;
}

void RunningOperation::Stage(std::string_view name) {
    {
        std::lock_guard<std::mutex> hold(stageLock_);
        // The stored caption starts with a space, so Stage("Aligning") shows " Aligning" like the
        // constructor's captions.
        stage_.assign(1, ' ');
        stage_.append(name);
        stageChanged_ = true;
    }
    fraction_ = 0.0;
    if (OnProgramThread()) Show();
}

bool RunningOperation::Advance(double fraction) {
    // A non-finite fraction keeps the last value; others are clamped, so 1.4 draws a full bar and
    // -0.2 an empty one.
    if (std::isfinite(fraction)) fraction_ = std::clamp(fraction, 0.0, 1.0);
    if (OnProgramThread()) {
        Show();
        // Running events here is what lets Cancel and Esc reach RequestStop while work runs on
        // this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return !StopRequested();
}

void RunningOperation::Show() {
    MainWindow* main = app_.mainWindow;
    if (main == nullptr) return;
    QString caption;
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(stageLock_);
        // The label is rebuilt only after a Stage, and under the lock, since a worker may be
        // writing stage_.
        if (stageChanged_) {
            caption = QString::fromStdString(stage_);
            stageChanged_ = false;
            changed = true;
        }
    }
    if (changed) main->SetProgressLabel(colour_, kWhite, caption);
    // The full bar is 112 wide, so a fraction of 0.25 draws nint(28.0) = 28.
    main->SetProgressWidth(nint(112.0 * fraction_.load()));
}

void RunningOperation::RunOnWorker(const std::function<void(Progress&)>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr thrown;
    QEventLoop loop;
    // The work gets this object as its Progress, so its Stage and Advance calls take the
    // worker-thread paths that only store values.
    std::thread worker([&] {
        try {
            work(*this);
        } catch (...) {
            thrown = std::current_exception();
        }
        // done is set after thrown, so once the program thread sees done it also sees any
        // exception.
        done = true;
    });
    // The bar follows the work a few times a second; the loop ends once the worker has.
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        Show();
        if (done) loop.quit();
    });
    poll.start();
    // A worker already done skips the loop; otherwise the first tick after it ends quits the loop,
    // about 40 ms at most.
    if (!done) loop.exec();
    poll.stop();
    worker.join();
    // A last Show draws the final stage and fraction the worker left.
    Show();
    if (thrown) std::rethrow_exception(thrown);
}

void RunningOperation::Conclude(const QString& words, Rgb colour) {
    MainWindow* main = app_.mainWindow;
    if (main == nullptr) return;
    main->SetProgressLabel(colour, kWhite, words);
    // The bar is drawn full whatever the outcome.
    main->SetProgressWidth(112);
}

void RunningOperation::ConcludeCancelled(const QString& what) {
    Conclude(QStringLiteral(" ") + what + QStringLiteral(" cancelled"), kCancelledColour);
}

bool RunningOperation::eventFilter(QObject* watched, QEvent* event) {
    // Events reach a window before its widgets: only the widgets' are judged, so that a press
    // on the Cancel button gets through its window to the button.
    if (!watched->isWidgetType() || !IsInput(event->type())) return false;
    // Esc on any widget asks for a stop and is consumed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        RequestStop();
        return true;
    }
    // Input to the Cancel button passes; all other widget input is swallowed.
    if (app_.mainWindow && watched == app_.mainWindow->CancelButton()) return false;
    return true;
}

}  // namespace rr
