#pragma once
// Tooltips answered on request from text tables. A window's controls are listed with their
// texts; a tip request for a control looks the control up in table order (first match wins)
// and shows its text, at most 79 characters. While the tooltips are switched off
// (App::tooltipsOff == 8) every control stays silent.

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

class QWidget;

namespace rr {

struct App;

struct TooltipEntry {
    int32_t id;        ///< control identifier
    const char* text;  ///< the text, blanks at the ends included
};

/// The tables, each in the order its tools are added.
const std::vector<TooltipEntry>& MainWindowTooltips();
const std::vector<TooltipEntry>& ToolsPanelTooltips();
const std::vector<TooltipEntry>& PositioningTooltips();

/// Gives `window`'s controls their tips: for each entry of `table`, `controlOf(id)` names the
/// control's widget (null entries are skipped). With `quietWhileBusy` no tip is shown while
/// the busy flag is set. A second call for the same window replaces the first.
void InstallTooltips(App& app, QWidget* window, const std::vector<TooltipEntry>& table,
                     const std::function<QWidget*(int32_t id)>& controlOf, bool quietWhileBusy = false);

/// The text a tip request for `control` of `window` is answered with: the table's text cut
/// to 79 characters, or "" for a control not in the table; a null string while the
/// tooltips are off (no answer at all).
QString TooltipText(App& app, QWidget* window, QWidget* control);

/// The text as it shows on screen: a single '&' is not shown, "&&" shows as '&'.
QString TooltipDisplayText(const QString& text);

}  // namespace rr
