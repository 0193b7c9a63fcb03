#pragma once
// The one message a failure gets: a small box titled with the product's name that says what
// could not be done, names the file and gives the system's reason, with one OK button.

#include <QString>

class QWidget;

namespace rr {

struct Settings;

/// Object name of the box, so that tests and the walkthrough can find it.
inline constexpr const char* kFailureBoxName = "failureBox";

/// Shows the failure box modally over `owner` and returns when the user pressed OK.
/// `what` says what failed ("The panorama was not saved."), `file` names the file and
/// `reason` is the system's reason (may be empty).
void ShowFailure(QWidget* owner, const QString& what, const QString& file, const QString& reason);

/// Writes HV_ST.INI from the live record (WriteSettingsFile) and, when the camera values say
/// more than the record or the file exists, HV_ST.CAM beside it; when a write fails, says so
/// in the failure box over `owner`. Returns whether the files were written.
bool WriteSettingsFileOrTell(const Settings& settings, QWidget* owner);

/// The box's text for these three parts (what it shows).
QString FailureText(const QString& what, const QString& file, const QString& reason);

}  // namespace rr
