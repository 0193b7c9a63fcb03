#pragma once
// Where the program's top-level windows go on the screen, so that none hides another's
// caption: the main window at the screen's top, the tools panel at the screen's left edge
// below it, the strip window below the main window's frame and right of the panel, the viewer
// beside the strip window, dialogs right of the panel, message boxes over the window worked in.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace rr {

/// The tools panel's client size.
inline constexpr QSize kToolsPanelClientSize{150, 670};

/// The frame margins a window manager puts around this program's windows: those of `known`
/// once it has been framed, else an estimate (a 1-pixel border and a 24-pixel caption).
QMargins FrameMarginsLike(const QWidget* known);

/// The frame of the top-level window `w`: at its place, as large as its client area with the
/// margins of its frame (FrameMarginsLike), known before the window manager has framed it.
QRect FrameOf(const QWidget* w);

/// The tools panel's frame (`panelFrame` large) on `screen`: at the left edge just below the
/// main window's frame `mainFrame`, raised only as far as it must to stay on the screen.
QPoint ToolsPanelPlace(const QRect& screen, const QRect& mainFrame, QSize panelFrame);

/// Places the tools panel `panel` by ToolsPanelPlace below the main window `main`; again once
/// the main window's frame is known, when it is not yet.
void PlaceToolsPanel(QWidget* panel, const QWidget* main);

/// The tools panel's frame width for the margins `m`.
int ToolsPanelFrameWidth(const QMargins& m);

/// The frame's top-left corner for a window whose frame should start `place`, moved right of
/// the tools panel's frame (at the screen's left edge) where it would overlap it.
QPoint ClearOfToolsPanel(QPoint place, const QMargins& m);

/// `place` moved down below the caption of every other window of the program shown that a
/// frame of `frameSize` there would lie over (`self` is the window to be placed).
QPoint ClearOfCaptions(QPoint place, QSize frameSize, const QWidget* self);

/// As ClearOfCaptions, but wholly within `screen`: where moving down would leave the screen,
/// the frame goes as low as the screen lets it and then right of the captions it would cover
/// (as far right as it fits); wholly on the screen comes first when nothing else serves.
QPoint ClearOfCaptionsOnScreen(QPoint place, QSize frameSize, const QWidget* self, const QRect& screen);

/// Places the top-level window `w` with its frame `offset` pixels from the client area of
/// `owner` (as PlaceFrameFromClient), but not higher than just below the owner's frame and
/// right of the tools panel, then keeps it on the screen.
void PlaceFrameBelowOwner(QWidget* w, const QWidget* owner, QPoint offset);

/// Where a box's frame (`box` large) goes over the window `over`: centred on it, or, when that
/// window is not taller than the box (the main window is a bar at the screen's top), centred
/// below it so that its caption, menu and toolbar stay in sight; on `screen`.
QPoint BoxFramePlace(const QRect& screen, const QRect& over, QSize box);
/// Puts the message box `box` over the window the user works in when it shows: its parent, or
/// the largest window of the program when the parent is a bar no taller than the box.
void PlaceOverOwnerWhenShown(QWidget* box);

/// The viewer's place beside the strip window, and the strip window's frame height that leaves
/// room for it.
struct ViewsPlace {
    QPoint viewer;
    int stripFrameHeight = 0;
};

/// Where the viewer's frame (`viewerFrame` large) goes beside the strip window's frame
/// `stripFrame` on `screen`: right of it or below it where the whole frame fits there; below
/// it when the strip window, made at most a third shorter, leaves room; otherwise the
/// screen's bottom-right corner.
ViewsPlace PlaceViews(const QRect& screen, const QRect& stripFrame, QSize viewerFrame);

/// Lays the viewer `viewer` out beside the strip window `strip` (PlaceViews), making the strip
/// window shorter where that gives the viewer its room; again once both have their frames.
void PlaceViewerBesideStrip(QWidget* viewer, QWidget* strip);

}  // namespace rr
