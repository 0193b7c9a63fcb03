// reriradi-cli detect: where the fisheye circle lies in the three pictures of a set.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/fisheye/detect.h"

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli detect [--settings FILE] PICTURE1 PICTURE2 PICTURE3\n"
    "\n"
    "Detects the fisheye circle common to the three pictures and prints one line\n"
    "  centre X Y zoom Z\n"
    "X from the left edge and Y from the bottom row in pixels of picture 1 as displayed\n"
    "(turned in portrait mode), Z the circle diameter as a fraction of the picture height.\n"
    "The fisheye mode comes from --settings FILE, else HV_ST.INI of the current directory\n"
    "when present, else landscape.\n";

}  // namespace

// Reads an optional --settings file and exactly three picture paths, then prints the detected
// circle; argument mistakes exit with kExitUsage, while settings or detection failures go through
// Fail with the file concerned.
int RunDetect(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    std::string settingsFile;
    std::vector<std::string> pictures;
    while (!args.Done()) {
        const std::string a = args.Next();
        if (a == "--settings") {
            if (args.Done()) return Fail("detect", "--settings needs a file name", kExitUsage);
            settingsFile = args.Next();
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("detect", "unknown option '" + a + "'", kExitUsage);
        } else {
            pictures.push_back(a);
        }
    }
    if (pictures.size() != 3)
        return Fail("detect", "give three pictures, not " + std::to_string(pictures.size()), kExitUsage);
    Settings settings;
    std::string subject, reason;
    // LoadCliSettings fills subject with the file that failed, so the message names that file and
    // not the command.
    if (!LoadCliSettings(settingsFile, settings, subject, reason)) return Fail(subject, reason);
    CircleDetection d;
    std::string error, file;
    // The fisheye mode from the loaded settings steers the detection; on failure `file` names the
    // picture the error is about.
    if (!DetectFisheyeCircleInFiles({pictures[0], pictures[1], pictures[2]}, settings.live.fisheyeMode, d, file, error))
        return Fail(file, error);
    // zoom is widened to double for the %f conversion and printed with three decimals.
    std::printf("centre %d %d zoom %.3f\n", d.cx, d.cy, double(d.zoom));
    return kExitOk;
}

}  // namespace rr::cli
