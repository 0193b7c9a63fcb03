/*
 * Fills `settings.camera` from a camera file: the `--camera` file when one is named, else the
 * `.CAM` path that `CameraFilePathFor` derives from the settings file in use. On failure,
 * `subject` names the file and `reason` says why.
 */
#include "cli/camera_option.h"

#include <filesystem>

namespace rr::cli {

bool LoadCliCamera(const std::string& cameraFile, const std::string& settingsFile, Settings& settings,
                   std::string& subject, std::string& reason) {
    const std::string path =
        !cameraFile.empty() ? cameraFile
                            : CameraFilePathFor(settingsFile.empty() ? std::string(kSettingsFileName) : settingsFile);
    std::error_code ec;
    // Only a file named by `--camera` must exist beforehand. The derived path goes straight to
    // `ReadCameraFile`.
    if (!cameraFile.empty() && !std::filesystem::exists(cameraFile, ec)) {
        subject = cameraFile;
        reason = "no such file";
        return false;
    }
    std::string error;
    if (!ReadCameraFile(path, settings.camera, error)) {
        subject = path;
        reason = error;
        return false;
    }
    return true;
}

}  // namespace rr::cli
