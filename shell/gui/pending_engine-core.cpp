// PENDING (engine-core, engine-seams): placeholder definitions of core operations that are
// not on main yet, only so that the tools panel and options dialog link. Delete when the
// real definitions arrive.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "shell/gui/pending_engine_decls.h"

namespace rr {

std::string FormatDistance(float d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", double(d));
    return buf;
}
void AssemblePanorama(Engine& e) {
    if (e.hooks.repaintViews) e.hooks.repaintViews();
}
void RunStitching(Engine& e) {
    e.rotation[0] = e.rotation[1] = e.rotation[2] = 0.0f;
    e.distHorz = e.distVert = 1.0f;
    if (e.hooks.panelLabel) e.hooks.panelLabel(4007, "Stitch");
    AssemblePanorama(e);
}
void FixRotation(Engine& e) {
    e.rotation[0] = e.rotation[1] = e.rotation[2] = 0.0f;
    AssemblePanorama(e);
}
void AcceptDistances(Engine& e) {
    e.distHorz = std::fmin(2.0f, std::fmax(0.01f, e.distHorz));
    e.distVert = std::fmin(2.0f, std::fmax(0.01f, e.distVert));
    if (e.hooks.panelLabel) {
        e.hooks.panelLabel(4004, FormatDistance(e.distVert));
        e.hooks.panelLabel(4005, FormatDistance(e.distHorz));
        e.hooks.panelLabel(4007, "Ready");
    }
    AssemblePanorama(e);
}
void PreviewProjection(Engine& e) { AssemblePanorama(e); }
void PreviewRotation(Engine& e) { AssemblePanorama(e); }
void PreviewBrightness(Engine& e, int32_t) {
    if (e.hooks.panelSlider)
        for (int k = 0; k < 3; ++k) e.hooks.panelSlider(599 + k, e.brightness[k]);
    AssemblePanorama(e);
}
void FixBrightness(Engine& e) { AssemblePanorama(e); }
void Normalize(Engine& e, int32_t) { AssemblePanorama(e); }
void ResetColourAdjustment(Engine& e) { e.colourRed = e.colourGreen = e.colourBlue = 127; }

std::string FieldText(const std::array<char, 260>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}
void SetFieldText(std::array<char, 260>& field, const std::string& text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min<size_t>(259, text.size()));
}
bool WriteSettingsFile(const Settings&) { return true; }
void ResetToDefaults(Settings& s) { s.live = s.defaults; }
void CapturePlacement(Settings& s, const Engine& e) {
    s.live.xPosSorvi3 = int32_t(std::nearbyint(double(e.X3) - double(e.N) / 6));
    s.live.xPosSorvi2 = int32_t(std::nearbyint(double(e.X2) - (double(e.N) - double(e.N) / 6)));
}
void ApplyLoadDirectory(Settings& s) {
    std::string d = FieldText(s.live.loadDir);
    if (d.find_first_not_of(' ') == std::string::npos) d = std::filesystem::current_path().string();
    s.currentLoadDir = d;
}

}  // namespace rr
