// reriradi-cli compile: one set from its picture files to a saved panorama.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/camera_option.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/compile_choices.h"
#include "cli/compile_project.h"
#include "cli/compile_set.h"
#include "cli/interrupt.h"
#include "core/fisheye/set_naming.h"

namespace fs = std::filesystem;

namespace rr::cli {

namespace {

// Printed as it stands for --help or -h.
const char kUsage[] =
    "usage: reriradi-cli compile [--settings FILE] [--camera FILE] [--auto-lock] [--auto-align]\n"
    "                            [--level scene] [--report]\n"
    "                            [--render fine|exact] [--width W|native] [--no-metadata]\n"
    "                            [--dump DIR] -o OUT PICTURE1 [PICTURE2 PICTURE3]\n"
    "       reriradi-cli compile --project FILE [--render fine|exact] [--width W|native]\n"
    "                            [--no-metadata] -o OUT\n"
    "\n"
    "Compiles one fisheye set into a 360 x 180 degree panorama.\n"
    "  --project FILE  a project saved by the desktop program (File > Save project...): its\n"
    "                  pictures, window, values, painted mask and logo, as the program shows\n"
    "                  them; `--render exact` writes the panorama the project holds\n"
    "  PICTURE1..3     the three pictures; when only PICTURE1 is given, pictures 2 and 3 are\n"
    "                  the next two numbers (img_0041.jpg -> img_0042.jpg, img_0043.jpg)\n"
    "  -o OUT          the panorama: OUT ending in .jpg is written as JPEG (quality\n"
    "                  60 + 5 x jpegQuality of the settings), .bmp as a 32-bit BMP, .tif as a\n"
    "                  16-bit RGB TIFF\n"
    "  --settings FILE a 608-byte settings record; without it HV_ST.INI of the current\n"
    "                  directory when present, else the defaults (never written)\n"
    "  --camera FILE   the camera values (lens projection, circle centre, darkening, each\n"
    "                  shot's heading, tilt and exposure); without it the .CAM file beside\n"
    "                  the settings record when present (HV_ST.CAM beside HV_ST.INI)\n"
    "  --render fine   (the rule) render the panorama once from the decoded pictures through\n"
    "                  the same values, sharper than the interactive chain of resamplings\n"
    "  --render exact  save the engine's own panorama, byte for byte as the program always did\n"
    "  --width W       width of the fine panorama in pixels, even (height W / 2); `native`\n"
    "                  keeps the pictures' resolution at the lens's axis; default 2 x the\n"
    "                  square's side, as the engine's\n"
    "  --auto-lock     place the square window on the detected fisheye circle\n"
    "  --no-metadata   leave out what a JPEG panorama gets otherwise: the 360 photo description\n"
    "                  (GPano XMP, so that photo services show it as a 360 photo) and the\n"
    "                  camera's EXIF of PICTURE1 (a TIFF or EXIF-less PICTURE1: a warning)\n"
    "  --auto-align    find the camera values from the overlaps: the headings, pitches and\n"
    "                  rolls of pictures 2 and 3 against picture 1 (which stays as it is), the\n"
    "                  lens's projection, distances and circle centre, the exposures and the\n"
    "                  lens's darkening (the start values stay when they match better);\n"
    "                  without camera values of the user's, a fisheye lens that PICTURE1's\n"
    "                  EXIF names and the lens database knows gives the start's projection\n"
    "                  and distances\n"
    "  --level scene   turn the whole panorama so that the scene's upright edges stand upright\n"
    "                  and its level edges lie level (nothing turns when the scene shows none)\n"
    "  --report        with --auto-align or --level: print what was found, the whole\n"
    "                  panorama's turn and the overlap mismatch before and after\n"
    "  --dump DIR      also write square1..3.bmp (cut squares), loaded1..3.bmp (the Sorvis\n"
    "                  after loading, by slot) and assembled.bmp (before the stitching)\n";

// Ctrl-C or SIGTERM stopped the compile: nothing was written.
int Interrupted(const std::string& output) {
    // The exit code follows the signal that stopped the run, through `ExitCodeForSignal`, rather
    // than being `kExitFailure`.
    const int signal = InterruptSignal();
    Fail(output, std::string("not written: interrupted (") + SignalName(signal) + ")");
    return ExitCodeForSignal(signal);
}

}  // namespace

int RunCompile(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    // Help is decided before any parsing, so unknown or incomplete options beside --help do not
    // fail.
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    std::string settingsFile, dumpDir, output, project;
    CompileChoices choices;
    bool autoLock = false, metadata = true, autoAlign = false, report = false;
    std::vector<std::string> pictures;
    // Arguments are read left to right. A repeated option keeps its last value, while pictures
    // accumulate in order.
    while (!args.Done()) {
        const std::string a = args.Next();
        // Takes the next argument whatever it is; false only when none is left.
        auto value = [&](std::string& into) {
            if (args.Done()) return false;
            into = args.Next();
            return true;
        };
        // The shared choices are tried first. A negative result means the usage error was already
        // printed.
        if (const int taken = TakeCompileChoice(a, args, choices, "compile"); taken != 0) {
            if (taken < 0) return kExitUsage;
        } else if (a == "--settings") {
            if (!value(settingsFile)) return Fail("compile", "--settings needs a file name", kExitUsage);
        } else if (a == "--project") {
            if (!value(project)) return Fail("compile", "--project needs a file name", kExitUsage);
        } else if (a == "--dump") {
            if (!value(dumpDir)) return Fail("compile", "--dump needs a folder", kExitUsage);
        } else if (a == "-o") {
            if (!value(output)) return Fail("compile", "-o needs an output file name", kExitUsage);
        } else if (a == "--auto-lock") {
            autoLock = true;
        } else if (a == "--no-metadata") {
            metadata = false;
        } else if (a == "--auto-align") {
            autoAlign = true;
        } else if (a == "--report") {
            report = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("compile", "unknown option '" + a + "'", kExitUsage);
        } else {
            pictures.push_back(a);
        }
    }
    if (output.empty()) return Fail("compile", "missing -o OUT (try --help)", kExitUsage);
    // `level` is tested as the raw string, because `ApplyCompileChoices` has not yet run.
    if (report && !autoAlign && choices.level.empty())
        return Fail("compile", "--report goes with --auto-align or --level", kExitUsage);
    if (!project.empty()) {
        if (!pictures.empty()) return Fail("compile", "--project names its own pictures; give none", kExitUsage);
        // The project brings its own pictures, settings, camera values and window, so options that
        // would set them are refused.
        if (!settingsFile.empty() || !choices.camera.empty() || autoLock || autoAlign || !choices.level.empty() ||
            !dumpDir.empty())
            return Fail("compile", "--project goes only with --render, --width, --no-metadata and -o", kExitUsage);
    } else if (pictures.size() != 1 && pictures.size() != 3)
        return Fail("compile", "give one picture or three, not " + std::to_string(pictures.size()), kExitUsage);
    // The output's type is checked before any input file is read.
    if (OutputKindOf(output) == OutputKind::Unknown)
        return Fail(output, "unknown output type (the name must end in .jpg, .bmp or .tif)", kExitUsage);

    CompileJob job;
    // Runs before the project branch, so --render and --width are checked for both forms, and
    // --width with exact fails here.
    if (!ApplyCompileChoices(choices, job, "compile")) return kExitUsage;
    if (!project.empty()) {
        ProjectJob pj;
        pj.project = project;
        pj.output = output;
        pj.metadata = metadata;
        // Render and width come from the checked job, so "native" arrives as `kNativeWidth`.
        pj.render = job.render;
        pj.width = job.width;
        // Interrupts are watched only from here on, after every argument has passed its checks.
        WatchInterrupts();
        InterruptProgress progress;
        const CompileOutcome outcome = CompileProjectToFile(pj, progress);
        // A stop is tested before `ok`, so an interrupted run exits by its signal and not as a
        // failure.
        if (outcome.cancelled) return Interrupted(output);
        if (!outcome.ok) return Fail(outcome.subject, outcome.reason);
        if (!outcome.warning.empty()) Warn(project, outcome.warning);
        return kExitOk;
    }
    std::string subject, reason;
    // The settings load first: the camera file defaults to the path beside the settings file, and
    // its values go into `job.settings.camera`.
    if (!LoadCliSettings(settingsFile, job.settings, subject, reason)) return Fail(subject, reason);
    if (!LoadCliCamera(choices.camera, settingsFile, job.settings, subject, reason)) return Fail(subject, reason);
    // --auto-lock overrides whatever the settings record holds.
    if (autoLock) job.settings.live.autoLock = 1;
    // A single picture names the set: img_0041.jpg gives img_0042.jpg and img_0043.jpg after it.
    job.pictures = pictures.size() == 3 ? std::array<std::string, 3>{pictures[0], pictures[1], pictures[2]}
                                        : SetPictureNames(pictures[0]);
    // The output must not replace one of the files it is made from, nor anything but a
    // regular file.
    std::vector<std::string> inputs;
    // Only pictures that `ResolveOnDisk` finds are compared, by their resolved names; the settings
    // and camera files are added as given.
    for (const std::string& picture : job.pictures) {
        std::string real;
        if (ResolveOnDisk(picture, real)) inputs.push_back(real);
    }
    if (!settingsFile.empty()) inputs.push_back(settingsFile);
    if (!choices.camera.empty()) inputs.push_back(choices.camera);
    // -1 means the output may be written; any other value is the exit code already reported.
    if (const int code = RefuseOutput(output, inputs); code >= 0) return code;
    job.output = output;
    job.dumpDir = dumpDir;
    job.metadata = metadata;
    job.autoAlign = autoAlign;
    WatchInterrupts();
    InterruptProgress progress;
    // `CompileSetToFile` checks the output against the pictures again, once it holds the output's
    // lock.
    const CompileOutcome outcome = CompileSetToFile(job, progress);
    if (outcome.cancelled) return Interrupted(output);
    if (!outcome.ok) return Fail(outcome.subject, outcome.reason);
    // A warning, such as camera data left out of the metadata, is named by the first picture.
    if (!outcome.warning.empty()) Warn(job.pictures[0], outcome.warning);
    // The report prints only when something was aligned or levelled. Its heading says auto-align
    // whenever alignment ran, even if levelling ran too.
    if (report && (outcome.aligned || outcome.levelled)) {
        std::printf("%s %s:\n", outcome.aligned ? "auto-align" : "level", Shown(output).c_str());
        // `LensReport` adds a line only when the lens database gave the start.
        if (outcome.aligned) std::fputs((LensReport(outcome) + AlignmentReport(outcome.align)).c_str(), stdout);
        if (outcome.levelled) std::fputs(LevelReport(outcome.level).c_str(), stdout);
    }
    return kExitOk;
}

}  // namespace rr::cli
