/*
 * Builds the text of index.html and local.js for a published folder. ViewerConfig writes the
 * viewer's settings as an object literal, and every string in it passes through ScriptString and
 * every number through DecimalText. WebPageHtml puts that literal into an inline script. The
 * script lets the address's view override the first view, fixes the zoom limit and, on a file:
 * page, loads local.js and switches to the whole panorama before starting the viewer. Text placed
 * in markup passes through HtmlText, and LocalPanoramaScript wraps JPEG bytes encoded by
 * AppendBase64.
 */
#include "core/publish/web_page.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/formats/pano_metadata.h"

namespace rr {

namespace {

// Indexed by one 6-bit group of the input.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends rather than replaces; every 3 bytes become 4 characters, so for example 4 bytes reserve
// (4 + 2) / 3 * 4 = 8 characters.
void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
    out.reserve(out.size() + (size + 2) / 3 * 4);
    size_t i = 0;
    // Each full group packs three bytes high-first into 24 bits, read as four 6-bit indices from
    // the top.
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes are left over; a missing byte counts as zero. One byte 0xFF gives v =
    // 0xFF0000, indices 63 and 48, so "/w==". Two bytes give three characters and a single '='.
    if (i < size) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0u);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < size ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// The viewer's settings as a JavaScript object.
std::string ViewerConfig(const WebPage& page) {
    // The closing brace's indent matches where WebPageHtml places the literal after "  var config
    // = ".
    const TileLevels& l = page.levels;
    std::string c = "{\n";
    c += "    \"type\": \"multires\",\n";
    c += "    \"multiRes\": {\n";
    c += "      \"basePath\": " + ScriptString(kTilesFolder) + ",\n";
    c += "      \"path\": \"/%l/%s%y_%x\",\n";
    c += "      \"extension\": \"jpg\",\n";
    c += "      \"tileResolution\": " + std::to_string(l.tileSize) + ",\n";
    c += "      \"maxLevel\": " + std::to_string(l.levels) + ",\n";
    c += "      \"cubeResolution\": " + std::to_string(l.cubeSize) + "\n";
    c += "    },\n";
    c += "    \"preview\": " + ScriptString(kPreviewFile) + ",\n";
    c += "    \"autoLoad\": true,\n";
    // Titles and authors are text, never markup (the viewer takes them as markup otherwise).
    c += "    \"escapeHTML\": true,\n";
    c += "    \"yaw\": " + DecimalText(page.yaw) + ",\n";
    c += "    \"pitch\": " + DecimalText(page.pitch) + ",\n";
    c += "    \"hfov\": " + DecimalText(page.hfov);
    // Each optional entry starts with its own comma, so the last entry never has a trailing one.
    if (!page.title.empty()) c += ",\n    \"title\": " + ScriptString(page.title);
    if (!page.author.empty()) c += ",\n    \"author\": " + ScriptString(page.author);
    // Any offset that is present, zero included, turns the compass on.
    if (page.northOffset) {
        c += ",\n    \"northOffset\": " + DecimalText(*page.northOffset);
        c += ",\n    \"compass\": true";
    }
    c += "\n  }";
    return c;
}

}  // namespace

// Non-finite values become 0, and a value whose fixed form does not fit the 64-character buffer
// also gives "0".
std::string DecimalText(double value, int decimals) {
    if (!std::isfinite(value)) value = 0.0;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    std::string s(text, end);
    // No trailing zeros after the point, and no point without digits after it.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Works byte by byte. Other UTF-8 bytes pass through unchanged. Escaping '<' means "</script>" in
// a title can never close the script element.
std::string ScriptString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c == '\'' || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line in older JavaScript.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes that the escape already stands for.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Escaping both quote characters makes the result fit both element text and attribute values in
// either kind of quote.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Zero bytes give an empty data address.
std::string LocalPanoramaScript(const uint8_t* jpeg, size_t size) {
    std::string out =
        "// The panorama for a page opened from the disk, where browsers keep picture files away from WebGL.\n"
        "window.localPanorama = \"data:image/jpeg;base64,";
    AppendBase64(out, jpeg, size);
    out += "\";\n";
    return out;
}

// The folder and file names written unescaped are this program's own constants. Only the page
// title and the generator name pass through HtmlText.
std::string WebPageHtml(const WebPage& page) {
    std::string h;
    h += "<!DOCTYPE html>\n";
    h += "<html lang=\"en\">\n";
    h += "<head>\n";
    h += "<meta charset=\"utf-8\">\n";
    h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    h += "<meta name=\"generator\" content=\"" + HtmlText(kStitchingSoftware) + "\">\n";
    h += "<title>" + HtmlText(page.pageTitle) + "</title>\n";
    h += "<link rel=\"stylesheet\" href=\"" + std::string(kViewerFolder) + "/pannellum.css\">\n";
    h += "<style>\n";
    h += "html, body { margin: 0; height: 100%; background: #000; }\n";
    h += "#panorama { width: 100%; height: 100%; }\n";
    h += "</style>\n";
    h += "<script src=\"" + std::string(kViewerFolder) + "/pannellum.js\"></script>\n";
    h += "</head>\n";
    h += "<body>\n";
    h += "<div id=\"panorama\"></div>\n";
    h += "<noscript><p style=\"color: #fff\">This 360 degree panorama needs JavaScript.</p></noscript>\n";
    h += "<script>\n";
    h += "(function () {\n";
    h += "  \"use strict\";\n";
    h += "  var config = " + ViewerConfig(page) + ";\n";
    h += "  // A view in the address (#yaw=30&pitch=-10&hfov=60) replaces the first view.\n";
    // Only yaw, pitch and hfov with a finite number are taken; any other part of the address is
    // ignored, and a later duplicate wins.
    h += "  location.hash.replace(/^#/, \"\").split(\"&\").forEach(function (part) {\n";
    h += "    var pair = part.split(\"=\"), value = parseFloat(pair[1]);\n";
    h += "    if ([\"yaw\", \"pitch\", \"hfov\"].indexOf(pair[0]) >= 0 && isFinite(value)) config[pair[0]] = value;\n";
    h += "  });\n";
    h += "  // Zoom in as far as the tiles' detail goes: the viewer's own limit, which it applies only\n";
    h += "  // once it runs, set from the start so that a narrow first view is kept.\n";
    h += "  var width = document.getElementById(\"panorama\").clientWidth * (window.devicePixelRatio || 1);\n";
    // Reads multiRes before the file: branch deletes it. For example, cubeResolution 4096 gives
    // about 40.96 screen pixels per degree, so a 1920-pixel-wide view gets a limit of about 46.9
    // degrees; the limit is never above 50.
    h += "  config.minHfov = Math.min(50, width / (config.multiRes.cubeResolution / 90 * 0.9));\n";
    h += "  function show() {\n";
    h += "    var viewer = pannellum.viewer(\"panorama\", config);\n";
    h += "    // The address follows the view, so that it can be sent on.\n";
    h += "    viewer.on(\"animatefinished\", function (view) {\n";
    h += "      try {\n";
    // Any error from replaceState is caught so the viewer keeps running.
    h += "        history.replaceState(null, \"\", \"#yaw=\" + view.yaw.toFixed(1) + \"&pitch=\" + "
         "view.pitch.toFixed(1) +\n";
    h += "                             \"&hfov=\" + view.hfov.toFixed(1));\n";
    h += "      } catch (e) {}\n";
    h += "    });\n";
    h += "    window.panoramaViewer = viewer;\n";
    h += "  }\n";
    // The settings are changed only after local.js has loaded, then the viewer starts once, in
    // either branch.
    h += "  if (location.protocol === \"file:\") {\n";
    h += "    // Opened from the disk, where browsers keep picture files away from WebGL: the whole\n";
    h += "    // panorama, reduced, comes inside a script instead of the tiles.\n";
    h += "    var script = document.createElement(\"script\");\n";
    h += "    script.src = " + ScriptString(kLocalPanoramaFile) + ";\n";
    h += "    script.onload = function () {\n";
    h += "      config.type = \"equirectangular\";\n";
    h += "      config.panorama = window.localPanorama;\n";
    h += "      delete config.multiRes;\n";
    h += "      show();\n";
    h += "    };\n";
    h += "    document.head.appendChild(script);\n";
    h += "  } else {\n";
    h += "    show();\n";
    h += "  }\n";
    h += "})();\n";
    h += "</script>\n";
    h += "</body>\n";
    h += "</html>\n";
    return h;
}

}  // namespace rr
