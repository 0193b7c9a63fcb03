#pragma once
// The camera values a command line compiles with: the file named by --camera, else the
// ".CAM" file beside the settings record in use (HV_ST.CAM beside HV_ST.INI, or beside the
// --settings file), else none (an ideal equidistant lens, the shots where the record puts them).

#include <string>

#include "core/settings/settings.h"

namespace rr::cli {

/// Reads the camera values into `settings.camera`. `cameraFile` is --camera's value (empty:
/// the file beside `settingsFile`, or beside HV_ST.INI when that is empty too). A named file
/// that is missing, or any file that cannot be read or parsed, fails with the file and the
/// reason.
bool LoadCliCamera(const std::string& cameraFile, const std::string& settingsFile, Settings& settings,
                   std::string& subject, std::string& reason);

}  // namespace rr::cli
