#pragma once
// A long core step (the alignment's search, the fine render of a save) run on a worker thread
// while a modal progress dialog with a Cancel button keeps the program's windows painted.
// The step itself is the same function the command line calls, so its result is the same.

#include <functional>

#include <QString>

#include "core/image/progress.h"

class QWidget;

namespace rr {

/// Runs `step` on a worker thread and waits for it with a modal progress dialog over `owner`
/// (object name `objectName`, title `title`, text `text`), the events of the program processed
/// meanwhile. The step's Progress moves the dialog's bar; Cancel makes it answer stop from
/// then on (the step stops at its next report). Returns whether the user cancelled. An
/// exception the step throws (for instance std::bad_alloc) is rethrown here, once the worker
/// has ended.
bool RunStepWithProgress(QWidget* owner, const QString& title, const QString& text, const char* objectName,
                         const std::function<void(Progress&)>& step);

}  // namespace rr
