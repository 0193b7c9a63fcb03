// The settings record loader on a file of any length, and the record's round trip. Contract:
// only a 608-byte file loads; a loaded record has every field in its range, finite angles,
// distances and zoom, zero-terminated text fields; serialising it and reading it back gives the
// same 608 bytes.

#include <cmath>
#include <cstring>

#include "contract.h"
#include "core/settings/settings.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    Settings settings;
    settings.defaults = DefaultSettings("/start");
    settings.live = settings.defaults;
    const bool loaded = LoadUserSettings(settings, file.Hold(data, size));
    CONTRACT(loaded == (size == kSettingsFileSize));
    if (!loaded) {
        const auto live = SerializeSettings(settings.live), defaults = SerializeSettings(settings.defaults);
        CONTRACT(live == defaults);  // a file of another length resets the live record
        return 0;
    }
    const SettingsRecord& r = settings.live;
    CONTRACT(r.seamIndex >= 0 && r.seamIndex <= 3);
    CONTRACT(r.compileMode >= 1 && r.compileMode <= 2 && r.fisheyeMode >= 1 && r.fisheyeMode <= 2);
    CONTRACT(r.viewerSize >= 1 && r.viewerSize <= 6 && r.jpegQuality >= 1 && r.jpegQuality <= 8);
    for (int32_t v : {r.autoMode, r.autoRotate, r.soundOff, r.autoLock, r.normalize}) CONTRACT(v == 0 || v == 1);
    for (float v : {r.rotateAngle, r.distanceHorz, r.distanceVert, r.savedZoom}) CONTRACT(std::isfinite(v));
    CONTRACT(r.loadDir[259] == 0 && r.saveDir[259] == 0);
    const auto bytes = SerializeSettings(r);
    const SettingsRecord again = DeserializeSettings(bytes.data());
    CONTRACT(SerializeSettings(again) == bytes);
    CONTRACT(FieldText(again.loadDir) == FieldText(r.loadDir));
    return 0;
}
