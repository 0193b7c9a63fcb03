// reriradi-cli publish: a panorama made into a folder that shows it in any web browser.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "core/publish/publish.h"
#include "core/publish/viewer_files.h"

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli publish PANORAMA.jpg -o FOLDER [--title T] [--author A] [--tile N] [--quality Q]\n"
    "\n"
    "Makes FOLDER show the panorama in any web browser, from any static web server, without\n"
    "any network access: index.html, the web viewer with its licence, a small preview, and\n"
    "tiles of the six cube faces at every resolution from one tile per face up to the\n"
    "panorama's own detail. Opened straight from the disk, the page shows the panorama\n"
    "reduced to at most 4096 pixels across (browsers keep picture files from the disk away\n"
    "from the viewer's WebGL). The first view, title and author come from the panorama's\n"
    "metadata (GPano InitialView*, XMP dc:title and dc:creator, EXIF) when it has them.\n"
    "  PANORAMA.jpg  a 360 x 180 degree panorama: a 2:1 JPEG (or TIFF) picture, at least\n"
    "                512 x 256 pixels\n"
    "  -o FOLDER     the folder to make; an existing one is replaced as a whole only when it\n"
    "                is empty or an earlier publish made it (its reriradi-publish.txt lists\n"
    "                everything in it), otherwise it is refused and left alone\n"
    "  --title T     the title shown over the panorama (instead of the metadata's)\n"
    "  --author A    the author shown under the title (instead of the metadata's)\n"
    "  --tile N      tile side in pixels, 128 to 2048 (default 512)\n"
    "  --quality Q   JPEG quality of the tiles and previews, 50 to 100 (default 85)\n";

}  // namespace

// Parses the options into PublishOptions and checks their ranges, then publishes while a terminal
// progress bar runs and SIGINT or SIGTERM can stop the work.
int RunPublish(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    PublishOptions options;
    std::vector<std::string> inputs;
    while (!args.Done()) {
        const std::string a = args.Next();
        // The helpers return an exit code instead of leaving the function, so each branch only
        // sets `code` and the single check after the chain returns it; capturing `a` lets the
        // message name the option.
        auto text = [&](std::string& into, const char* what) {
            if (args.Done()) return Fail("publish", a + " needs " + what, kExitUsage);
            into = args.Next();
            return kExitOk;
        };
        auto number = [&](int32_t& into) {
            std::string v;
            // text has already printed its failure, so only kExitUsage is passed on and the
            // message appears once.
            if (text(v, "a number") != kExitOk) return kExitUsage;
            int n = 0;
            if (!ParseInt(v, n)) return Fail("publish", a + " needs a whole number, not '" + v + "'", kExitUsage);
            // No range is checked here: limits are tested after every argument is parsed, so a bad
            // value fails only once the loop ends.
            into = n;
            return kExitOk;
        };
        int code = kExitOk;
        if (a == "-o") {
            code = text(options.folder, "a folder");
        } else if (a == "--title") {
            code = text(options.title, "a title");
        } else if (a == "--author") {
            code = text(options.author, "a name");
        } else if (a == "--tile") {
            code = number(options.tileSize);
        } else if (a == "--quality") {
            code = number(options.quality);
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("publish", "unknown option '" + a + "'", kExitUsage);
        } else {
            inputs.push_back(a);
        }
        if (code != kExitOk) return code;
    }
    if (inputs.size() != 1) return Fail("publish", "give one panorama (try --help)", kExitUsage);
    if (options.folder.empty()) return Fail("publish", "name the folder to make with -o FOLDER", kExitUsage);
    // tileSize and quality keep PublishOptions' defaults when not given, and those defaults go
    // through the same range checks.
    if (options.tileSize < kMinTileSize || options.tileSize > kMaxTileSize)
        return Fail("publish",
                    "--tile must be " + std::to_string(kMinTileSize) + " to " + std::to_string(kMaxTileSize) +
                        ", not " + std::to_string(options.tileSize),
                    kExitUsage);
    if (options.quality < 50 || options.quality > 100)
        return Fail("publish", "--quality must be 50 to 100, not " + std::to_string(options.quality), kExitUsage);

    ProgressBar bar(ProgressBar::StderrIsTerminal());
    // Signals are caught only from here on, after the argument checks, so a Ctrl-C during parsing
    // still has its default action.
    WatchInterrupts();
    // The bar redraws at most every 100 ms, and progress answers stop once a watched signal has
    // arrived.
    InterruptProgress progress([&](double fraction) { bar.Show(fraction, "publishing"); });
    const PublishResult result = PublishPanoramaFile(inputs[0], options, progress);
    // The bar is cleared before any message, so the error or the summary starts on a clean line.
    bar.Clear();
    // A cancel with no signal falls through to the ordinary failure report; with a signal the exit
    // is 128 plus its number, for example 130 for SIGINT.
    if (result.status == PublishStatus::Cancelled && InterruptSignal() != 0) {
        Fail(options.folder, std::string("not published: interrupted (") + SignalName(InterruptSignal()) + ")");
        return ExitCodeForSignal(InterruptSignal());
    }
    if (!result.Ok()) return Fail(result.subject, result.reason);
    // Bytes are shown in decimal megabytes: 12,345,678 bytes prints as 12.3 MB.
    std::printf("%s: %d levels of %d px tiles, cube faces of %d px, %lld tiles, %.1f MB (%s)\n",
                Shown(result.folder).c_str(), result.levels.levels, result.levels.tileSize, result.levels.cubeSize,
                static_cast<long long>(result.tiles), double(result.bytes) / 1e6, ViewerName());
    return kExitOk;
}

}  // namespace rr::cli
