// reriradi-cli batch: every fisheye set of some folders, several sets at once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/compile_set.h"
#include "cli/progress_bar.h"
#include "core/fisheye/set_naming.h"

namespace fs = std::filesystem;

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli batch [--settings FILE] [--jobs N] -o OUTDIR DIR...\n"
    "\n"
    "Compiles every fisheye set found in the folders DIR into OUTDIR/<picture 1>.jpg.\n"
    "The sets of a folder are found by its picture list (*.jpg, *.tif with a name of more than\n"
    "four characters before the first dot, ending in a digit): each listed picture not yet used\n"
    "by a set starts one with the next two numbers.\n"
    "  --settings FILE a 608-byte settings record (else HV_ST.INI of the current directory when\n"
    "                  present, else the defaults; never written)\n"
    "  --jobs N        sets compiled at once (default: the number of processors, at most 4)\n"
    "  -o OUTDIR       the output folder (created when missing)\n"
    "Exits with 1 when any set failed; every failed set is named.\n";

struct BatchEntry {
    std::string name;  // picture 1 as found in its folder
    CompileJob job;
    std::string failure;  // set before compiling (missing picture, clashing name) or after
    std::string failSubject;
    double progress = 0.0;
};

}  // namespace

int RunBatch(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    std::string settingsFile, outDir;
    int jobs = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    std::vector<std::string> dirs;
    while (!args.Done()) {
        const std::string a = args.Next();
        if (a == "--settings") {
            if (args.Done()) return Fail("batch", "--settings needs a file name", kExitUsage);
            settingsFile = args.Next();
        } else if (a == "--jobs") {
            if (args.Done()) return Fail("batch", "--jobs needs a number", kExitUsage);
            const std::string v = args.Next();
            if (!ParseInt(v, jobs) || jobs < 1 || jobs > 64)
                return Fail("batch", "--jobs needs a number from 1 to 64, not '" + v + "'", kExitUsage);
        } else if (a == "-o") {
            if (args.Done()) return Fail("batch", "-o needs an output folder", kExitUsage);
            outDir = args.Next();
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("batch", "unknown option '" + a + "'", kExitUsage);
        } else {
            dirs.push_back(a);
        }
    }
    if (outDir.empty()) return Fail("batch", "missing -o OUTDIR (try --help)", kExitUsage);
    if (dirs.empty()) return Fail("batch", "give at least one folder of pictures", kExitUsage);

    Settings settings;
    std::string subject, reason;
    if (!LoadCliSettings(settingsFile, settings, subject, reason)) return Fail(subject, reason);
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) return Fail(outDir, "cannot create the output folder");

    // Find the sets.
    int failedFolders = 0;
    std::vector<BatchEntry> entries;
    std::map<std::string, std::string> outputs;  // output path -> picture 1 that takes it
    for (const std::string& dir : dirs) {
        if (!fs::is_directory(dir, ec)) {
            Fail(dir, "no such folder");
            ++failedFolders;
            continue;
        }
        for (const FolderSet& set : FindSetsInFolder(dir)) {
            BatchEntry e;
            e.name = set.pictures[0];
            e.job.pictures = set.pictures;
            e.job.settings = settings;
            e.job.output = (fs::path(outDir) / (fs::path(set.pictures[0]).stem().string() + ".jpg")).string();
            if (!set.missing.empty()) {
                e.failSubject = set.pictures[0];
                e.failure = "set incomplete: " + fs::path(set.missing).filename().string() + " is missing";
            } else if (auto it = outputs.find(e.job.output); it != outputs.end()) {
                e.failSubject = set.pictures[0];
                e.failure = "output " + e.job.output + " is already taken by the set of " + it->second;
            } else {
                outputs[e.job.output] = set.pictures[0];
            }
            entries.push_back(std::move(e));
        }
    }
    if (entries.empty()) {
        if (failedFolders == 0) Fail("batch", "no fisheye sets found");
        return kExitFailure;
    }

    // Compile, `jobs` sets at once.
    const auto start = std::chrono::steady_clock::now();
    ProgressBar bar(ProgressBar::StderrIsTerminal());
    std::mutex mutex;
    std::atomic<size_t> next{0};
    std::atomic<int> finished{0};
    const int total = int(entries.size());
    auto show = [&](bool force) {
        double sum = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const BatchEntry& e : entries) sum += e.progress;
        }
        bar.Show(sum / total, std::to_string(finished.load()) + "/" + std::to_string(total) + " sets", force);
    };
    auto worker = [&] {
        for (size_t i = next++; i < entries.size(); i = next++) {
            BatchEntry& e = entries[i];
            if (e.failure.empty()) {
                e.job.progress = [&](double f) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        e.progress = f;
                    }
                    show(false);
                };
                const CompileOutcome outcome = CompileSetToFile(e.job);
                if (!outcome.ok) {
                    e.failSubject = outcome.subject;
                    e.failure = outcome.reason;
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                e.progress = 1.0;
            }
            ++finished;
            show(true);
        }
    };
    show(true);
    // Workers that cannot be started (no memory for their stacks) leave their sets to the
    // others; every started worker is joined.
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < std::min(jobs, total); ++t) pool.emplace_back(worker);
    } catch (...) {
    }
    worker();
    for (std::thread& t : pool) t.join();
    bar.Clear();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::string> failedNames;
    for (const BatchEntry& e : entries) {
        if (e.failure.empty()) continue;
        failedNames.push_back(e.name);
        const bool sameFile = e.failSubject.empty() || e.failSubject == e.name;
        Fail("set " + e.name, (sameFile ? "" : e.failSubject + ": ") + e.failure);
    }
    const int compiled = total - int(failedNames.size());
    std::string summary = "batch: " + std::to_string(compiled) + " of " + std::to_string(total) +
                          (total == 1 ? " set" : " sets") + " compiled into " + outDir;
    char timing[64];
    std::snprintf(timing, sizeof timing, " in %.1f s", seconds);
    summary += timing;
    if (!failedNames.empty()) {
        summary += "; failed:";
        for (const std::string& n : failedNames) summary += " " + n;
    }
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
    return failedNames.empty() && failedFolders == 0 ? kExitOk : kExitFailure;
}

}  // namespace rr::cli
