#pragma once
// The outcome of a step the user asked for (Auto align, Level) in a small box titled with the
// step's name, with one OK button: the words stay until the user has read them.

#include <QString>

class QWidget;

namespace rr {

/// Object name of the box, so that tests and the walkthrough can find it.
inline constexpr const char* kNoticeBoxName = "noticeBox";

/// Shows the box modally over `owner` and returns when the user pressed OK.
void ShowNotice(QWidget* owner, const QString& title, const QString& text);

}  // namespace rr
