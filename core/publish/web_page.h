#pragma once
// The page of a published folder: index.html, which starts the web viewer on the tiles (or,
// opened from the disk, on the whole panorama carried by local.js), and the texts it holds.
// Every text that comes from the panorama's metadata or the command line is escaped for the
// place it goes, so a title can never become markup or script.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/publish/cube_faces.h"

namespace rr {

/// The folders and files the page names, relative to the published folder.
inline constexpr char kViewerFolder[] = "pannellum";
inline constexpr char kTilesFolder[] = "tiles";
inline constexpr char kPreviewFile[] = "preview.jpg";
inline constexpr char kLocalPanoramaFile[] = "local.js";

/// What the page shows.
struct WebPage {
    std::string title;                  ///< shown over the panorama; may be empty
    std::string author;                 ///< shown as "by ..."; may be empty
    std::string pageTitle;              ///< the browser's title for the page; not empty
    double yaw = 0.0;                   ///< first view, degrees: 0 forward, to the right positive
    double pitch = 0.0;                 ///< up positive
    double hfov = 100.0;                ///< across the width
    std::optional<double> northOffset;  ///< compass heading of yaw 0, when known (shows a compass)
    TileLevels levels;
};

/// The whole of index.html. The view in the address (#yaw=..&pitch=..&hfov=..) replaces
/// the first view, and the address follows the view as it is moved, so it can be sent on.
std::string WebPageHtml(const WebPage& page);

/// local.js: the panorama's JPEG bytes as a data address in a script.
std::string LocalPanoramaScript(const uint8_t* jpeg, size_t size);

/// `text` as a string literal of JavaScript (and JSON) that is safe inside a script element:
/// quotes, backslashes, control characters, '<', '>', '&' and the line separators written as
/// \u escapes.
std::string ScriptString(const std::string& text);

/// `text` with &, <, >, " and ' written as character references.
std::string HtmlText(const std::string& text);

/// `value` in decimal with up to `decimals` digits after the point, independent of the locale.
std::string DecimalText(double value, int decimals = 3);

}  // namespace rr
