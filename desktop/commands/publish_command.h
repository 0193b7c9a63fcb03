#pragma once
// File > Publish for the web...: the panorama made into a folder that shows it in any web
// browser (core/publish/publish.h).

#include <QString>

namespace rr {

struct App;

/// Asks for the folder to make, then publishes the panorama as a save writes it (logo band
/// included). Nothing happens before the views exist.
void PublishWebCommand(App& app);

/// Publishes the panorama into `folder`: " Publishing" in the progress bar, which grows with
/// the work; its Cancel button (or Esc) stops it and leaves the folder as it was.
/// A folder that may not be replaced, a panorama too small to publish or a failed write is
/// told in the failure box, naming the folder and the reason. Returns whether it was published.
bool PublishWebTo(App& app, const QString& folder);

}  // namespace rr
