// reriradi-cli batch: every fisheye set of some folders, several sets at once; optionally one
// shard of them, for the runs of a cluster job array.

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

#include "cli/batch_memory.h"
#include "cli/batch_report.h"
#include "cli/camera_option.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/compile_choices.h"
#include "cli/compile_set.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/shard.h"
#include "cli/up_to_date.h"
#include "core/fisheye/set_naming.h"

namespace fs = std::filesystem;

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli batch [--settings FILE] [--camera FILE] [--jobs N] [--auto-align] [--level scene]\n"
    "                          [--report] [--render fine|exact] [--width W|native] [--no-metadata]\n"
    "                          [--shard K/N] [--skip-existing] [--report-json FILE] -o OUTDIR DIR...\n"
    "       reriradi-cli batch --list [--shard K/N] DIR...\n"
    "\n"
    "Compiles every fisheye set found in the folders DIR into OUTDIR/<picture 1>.jpg.\n"
    "The sets of a folder are found by its picture list (*.jpg, *.tif with a name of more than\n"
    "four characters before the first dot, ending in a digit): each listed picture not yet used\n"
    "by a set starts one with the next two numbers.\n"
    "  --settings FILE a 608-byte settings record (else HV_ST.INI of the current directory when\n"
    "                  present, else the defaults; never written)\n"
    "  --jobs N        sets compiled at once (default: the number of processors, at most 4)\n"
    "  --camera FILE   the camera values every set compiles with (see compile --help); without\n"
    "                  it the .CAM file beside the settings record when present\n"
    "  --auto-align    find each set's camera values from its overlaps (see compile --help)\n"
    "  --level scene   turn each panorama level by its scene's edges (see compile --help)\n"
    "  --report        with --auto-align or --level: print what each set's search found\n"
    "  --render, --width  what is rendered, as for compile (default: the fine render at the\n"
    "                  engine's width)\n"
    "  -o OUTDIR       the output folder (created when missing)\n"
    "  --no-metadata   write the panoramas without the 360 photo description (GPano XMP) and\n"
    "                  the camera's EXIF of picture 1, which they get otherwise\n"
    "  --list          print the sets, picture 1 of each, one a line, in the batch's order, and\n"
    "                  compile nothing. The order is fixed: the folders sorted by the bytes of\n"
    "                  their names (whatever order they are given in and whatever the locale),\n"
    "                  the sets of a folder by their lower-cased file names.\n"
    "  --shard K/N     compile only the sets at positions K-1, K-1+N, K-1+2N, ... of that order\n"
    "                  (K from 1 to N). The shards of one batch can run at once, on other\n"
    "                  machines, into one OUTDIR: each writes only its own sets' files, under\n"
    "                  the names an unsharded batch gives, and exits with 1 only for its own\n"
    "                  failures.\n"
    "  --shard env:NAME/N[:BASE]  K from the environment variable NAME, counted from BASE\n"
    "                  (0 or 1, default 1): SLURM_ARRAY_TASK_ID counts as the --array range\n"
    "                  says (1 to N for --array=1-N: env:SLURM_ARRAY_TASK_ID/N), Kubernetes'\n"
    "                  JOB_COMPLETION_INDEX from 0 (env:JOB_COMPLETION_INDEX/N:0)\n"
    "  --skip-existing leave a set whose output exists and is newer than its three pictures and\n"
    "                  the settings file, so that a rerun does only what is left (outputs are\n"
    "                  written whole, so an existing one is complete). Other options are not\n"
    "                  compared: a rerun with other options needs a fresh OUTDIR.\n"
    "  --report-json FILE  write what became of every set (of the shard) as JSON: its pictures,\n"
    "                  output, status (written, skipped, failed with the file and the reason, or\n"
    "                  interrupted: not finished), seconds, and with --auto-align the alignment's\n"
    "                  figures (and the lens from the database that started it, if one did).\n"
    "                  Each %K in FILE becomes the shard's number (needed with --shard N > 1:\n"
    "                  one file per shard). The file is replaced whole at the end, and\n"
    "                  also when the batch is stopped by Ctrl-C or SIGTERM.\n"
    "Exits with 1 when any set (of the shard) failed; every failed set is named. On Ctrl-C or\n"
    "SIGTERM the sets in hand stop at once and leave their outputs as they were, no new set is\n"
    "started, the summary and the report are written, and the exit code is 130 (Ctrl-C) or 143\n"
    "(SIGTERM); a second Ctrl-C ends the run at once.\n";

struct BatchOptions {
    std::string settingsFile, outDir;
    int jobs = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    bool metadata = true;
    bool list = false;
    bool autoAlign = false, report = false;
    CompileChoices choices;  // --render, --width, --level, --camera
    bool skipExisting = false;
    std::string reportJson;  // as given, with %K
    Shard shard;
    std::vector<std::string> dirs;
};

struct BatchEntry {
    std::string name;  // picture 1 as found in its folder
    CompileJob job;
    std::string failure;  // set before compiling (missing picture, clashing name) or after
    std::string failSubject;
    std::string warning;  // the set compiled, but without picture 1's camera data
    double progress = 0.0;
    std::string alignReport;  // with --auto-align --report
    bool skipped = false;     // --skip-existing found its output up to date
    bool done = false;        // a worker has taken it (compiled, failed or skipped)
    double seconds = 0.0;     // wall time of its compile
    bool aligned = false;     // the automatic alignment ran; `align` holds what it found
    AlignOutcome align;
    uint64_t estimate = 0;         // its expected peak memory, bytes (batch_memory.h)
    std::string lensFromDatabase;  // the lens the database named as the alignment's start
};

// --skip-existing and --report-json belong to a batch that compiles; a sharded batch's report
// needs the shard in its name, or the shards would replace each other's file. Returns -1 when
// the options go together, else the exit code.
int CheckResumeOptions(const BatchOptions& o) {
    if (o.list && (o.skipExisting || !o.reportJson.empty()))
        return Fail("batch", "--list compiles nothing: --skip-existing and --report-json go without it", kExitUsage);
    if (!o.reportJson.empty() && !o.shard.Whole() && o.reportJson.find("%K") == std::string::npos)
        return Fail("--report-json",
                    "'" + o.reportJson + "' needs %K (the shard's number) in a sharded batch: one report per shard",
                    kExitUsage);
    return -1;
}

// Reads the arguments; returns -1 when the batch is to run, else the exit code.
int ReadOptions(Args& args, BatchOptions& o) {
    while (!args.Done()) {
        const std::string a = args.Next();
        if (const int taken = TakeCompileChoice(a, args, o.choices, "batch"); taken != 0) {
            if (taken < 0) return kExitUsage;
        } else if (a == "--settings") {
            if (args.Done()) return Fail("batch", "--settings needs a file name", kExitUsage);
            o.settingsFile = args.Next();
        } else if (a == "--jobs") {
            if (args.Done()) return Fail("batch", "--jobs needs a number", kExitUsage);
            const std::string v = args.Next();
            if (!ParseInt(v, o.jobs) || o.jobs < 1 || o.jobs > 64)
                return Fail("batch", "--jobs needs a number from 1 to 64, not '" + v + "'", kExitUsage);
        } else if (a == "--auto-align") {
            o.autoAlign = true;
        } else if (a == "--report") {
            o.report = true;
        } else if (a == "-o") {
            if (args.Done()) return Fail("batch", "-o needs an output folder", kExitUsage);
            o.outDir = args.Next();
        } else if (a == "--no-metadata") {
            o.metadata = false;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--skip-existing") {
            o.skipExisting = true;
        } else if (a == "--report-json") {
            if (args.Done() || args.Peek().empty()) return Fail("batch", "--report-json needs a file name", kExitUsage);
            o.reportJson = args.Next();
        } else if (a == "--shard") {
            if (args.Done()) return Fail("batch", "--shard needs K/N or env:NAME/N", kExitUsage);
            std::string reason;
            if (!ParseShard(args.Next(), o.shard, reason)) return Fail("--shard", reason, kExitUsage);
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("batch", "unknown option '" + a + "'", kExitUsage);
        } else {
            o.dirs.push_back(a);
        }
    }
    if (o.outDir.empty() && !o.list) return Fail("batch", "missing -o OUTDIR (try --help)", kExitUsage);
    if (o.dirs.empty()) return Fail("batch", "give at least one folder of pictures", kExitUsage);
    if (o.report && !o.autoAlign && o.choices.level.empty())
        return Fail("batch", "--report goes with --auto-align or --level", kExitUsage);
    if (CompileJob probe; !ApplyCompileChoices(o.choices, probe, "batch")) return kExitUsage;
    if (const int code = CheckResumeOptions(o); code >= 0) return code;
    // Every run of a sharded batch must see the same order, however its folders were listed
    // (a shell's wildcard order follows the locale): bytewise, as std::string compares.
    std::stable_sort(o.dirs.begin(), o.dirs.end());
    return -1;
}

// Finds the sets of every folder in the batch's order; a set that cannot be compiled (a
// picture missing, an output another set takes) gets its failure now. Missing folders are
// named and counted in `failedFolders`.
std::vector<BatchEntry> FindSets(const BatchOptions& o, const Settings& settings, int& failedFolders) {
    std::error_code ec;
    std::vector<BatchEntry> entries;
    std::map<std::string, std::string> outputs;  // output path -> picture 1 that takes it
    for (const std::string& dir : o.dirs) {
        if (!fs::is_directory(dir, ec)) {
            Fail(dir, "no such folder");
            ++failedFolders;
            continue;
        }
        if (fs::directory_iterator(dir, ec); ec) {  // a folder that cannot be listed is no empty one
            std::string why = "cannot be read: ";   // built in steps: GCC 12's -Wrestrict misfires
            why += ec.message();
            Fail(dir, why);
            ++failedFolders;
            continue;
        }
        for (const FolderSet& set : FindSetsInFolder(dir)) {
            BatchEntry e;
            e.name = set.pictures[0];
            e.job.pictures = set.pictures;
            e.job.settings = settings;
            e.job.metadata = o.metadata;
            e.job.autoAlign = o.autoAlign;
            ApplyCompileChoices(o.choices, e.job, "batch");  // checked with the options
            e.job.output = (fs::path(o.outDir) / (fs::path(set.pictures[0]).stem().string() + ".jpg")).string();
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
    return entries;
}

// Compiles the sets that have no failure yet, `jobs` at once, with a progress bar.
void CompileSets(std::vector<BatchEntry*>& entries, int jobs, bool report) {
    ProgressBar bar(ProgressBar::StderrIsTerminal());
    std::mutex mutex;
    std::atomic<size_t> next{0};
    std::atomic<int> finished{0};
    const int total = int(entries.size());
    MemoryAdmission admission(AvailableMemory());
    auto show = [&](bool force) {
        double sum = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const BatchEntry* e : entries) sum += e->progress;
        }
        bar.Show(sum / total, std::to_string(finished.load()) + "/" + std::to_string(total) + " sets", force);
    };
    auto worker = [&] {
        for (size_t i = next++; i < entries.size(); i = next++) {
            if (InterruptSignal() != 0) break;  // Ctrl-C or SIGTERM: no new set; the rest stay unfinished
            BatchEntry& e = *entries[i];
            const bool compiles = e.failure.empty() && !e.skipped;
            if (compiles) {  // waits until the set fits beside the running ones
                e.estimate = EstimateSetPeak(e.job.pictures);
                if (!admission.Enter(e.estimate, [] { return InterruptSignal() != 0; })) break;
            }
            e.done = true;
            if (compiles) {
                InterruptProgress progress([&](double f) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        e.progress = f;
                    }
                    show(false);
                });
                const auto start = std::chrono::steady_clock::now();
                const CompileOutcome outcome = CompileSetToFile(e.job, progress);
                // Stopped by Ctrl-C or SIGTERM half way: not finished, its output untouched.
                if (outcome.cancelled) {
                    e.done = false;
                    admission.Leave(e.estimate);
                    break;
                }
                e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                e.aligned = outcome.aligned;
                e.align = outcome.align;
                e.lensFromDatabase = outcome.lensFromDatabase;
                if (report && outcome.ok && outcome.aligned)
                    e.alignReport = LensReport(outcome) + AlignmentReport(outcome.align);
                if (report && outcome.ok && outcome.levelled) e.alignReport += LevelReport(outcome.level);
                if (!outcome.ok) {
                    e.failSubject = outcome.subject;
                    e.failure = outcome.reason;
                }
                e.warning = outcome.warning;
                admission.Leave(e.estimate);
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
    } catch (...) {}
    worker();
    for (std::thread& t : pool) t.join();
    bar.Clear();
}

// Sets that failed for lack of memory while others ran beside them get one more try, each
// alone, once the others are done.
void RetryAloneForMemory(std::vector<BatchEntry*>& entries, int jobs, bool report) {
    if (jobs < 2 || entries.size() < 2 || InterruptSignal() != 0) return;
    std::vector<BatchEntry*> again;
    for (BatchEntry* e : entries) {
        if (!e->done || e->skipped || !FailedForMemory(e->failure)) continue;
        e->failure.clear();
        e->failSubject.clear();
        e->warning.clear();
        e->progress = 0.0;
        e->done = false;
        again.push_back(e);
    }
    if (!again.empty()) CompileSets(again, 1, report);
}

// What became of a set: failed whenever its failure is known, even when the batch stopped
// before its turn.
SetStatus StatusOf(const BatchEntry& e) {
    if (!e.failure.empty()) return SetStatus::Failed;
    if (e.skipped) return SetStatus::Skipped;
    return e.done ? SetStatus::Written : SetStatus::Interrupted;
}

// Names every failed set and warning, prints the summary line; true when no set failed.
bool Report(const std::vector<BatchEntry*>& entries, const BatchOptions& o, double seconds, int signal) {
    for (const BatchEntry* e : entries)
        if (!e->alignReport.empty())
            std::printf("%s %s:\n%s", e->job.autoAlign ? "auto-align" : "level", Shown(e->name).c_str(),
                        e->alignReport.c_str());
    std::vector<std::string> failedNames;
    for (const BatchEntry* e : entries) {
        if (!e->warning.empty()) Warn(e->name, e->warning);
        if (e->failure.empty()) continue;
        failedNames.push_back(e->name);
        const bool sameFile = e->failSubject.empty() || e->failSubject == e->name;
        Fail("set " + e->name, (sameFile ? "" : e->failSubject + ": ") + e->failure);
    }
    const int total = int(entries.size());
    int compiled = 0, skipped = 0, notStarted = 0;
    for (const BatchEntry* e : entries) {
        const SetStatus status = StatusOf(*e);
        compiled += status == SetStatus::Written;
        skipped += status == SetStatus::Skipped;
        notStarted += status == SetStatus::Interrupted;
    }
    std::string summary = "batch: ";
    if (!o.shard.Whole())
        summary += "shard " + std::to_string(o.shard.index) + "/" + std::to_string(o.shard.count) + ": ";
    if (signal != 0) summary += std::string("interrupted (") + SignalName(signal) + "): ";
    summary +=
        std::to_string(compiled) + " of " + std::to_string(total) + (total == 1 ? " set" : " sets") + " compiled into ";
    summary += Shown(o.outDir);
    if (o.skipExisting || signal != 0) {
        summary += " (";
        if (o.skipExisting) summary += std::to_string(skipped) + " skipped: up to date";
        if (o.skipExisting && signal != 0) summary += "; ";
        if (signal != 0) summary += std::to_string(notStarted) + " not finished";
        summary += ")";
    }
    char timing[64];
    std::snprintf(timing, sizeof timing, " in %.1f s", seconds);
    summary += timing;
    if (!failedNames.empty()) {
        summary += "; failed:";
        for (const std::string& n : failedNames) {
            summary += ' ';
            summary += Shown(n);
        }
    }
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
    return failedNames.empty();
}

// The settings file whose change puts every output out of date: --settings FILE, else
// HV_ST.INI of the current folder when there is one.
std::string SettingsSource(const BatchOptions& o) {
    if (!o.settingsFile.empty()) return o.settingsFile;
    std::error_code ec;
    return fs::exists(kSettingsFileName, ec) ? std::string(kSettingsFileName) : std::string();
}

// --skip-existing: a set whose output is newer than its pictures and settings is left as it is.
void MarkUpToDate(std::vector<BatchEntry*>& entries, const std::string& settingsFile) {
    for (BatchEntry* e : entries)
        if (e->failure.empty() && OutputIsUpToDate(e->job.output, e->job.pictures, settingsFile)) e->skipped = true;
}

// Makes the report's folder and names a report that could never be written before any set is
// compiled; false when the batch cannot go on.
bool PrepareReportFile(const std::string& file) {
    std::error_code ec;
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        Fail(file, "cannot create the report's folder");
        return false;
    }
    if (fs::is_directory(file, ec)) {
        Fail(file, "is a folder, not a report file");
        return false;
    }
    return true;
}

// The report of this shard's sets (`mine`, pointers into `all`, the whole batch's order).
ReportedBatch ReportOf(const BatchOptions& o, const std::vector<BatchEntry>& all, const std::vector<BatchEntry*>& mine,
                       double seconds, int signal, int exitCode) {
    ReportedBatch r;
    r.shard = o.shard;
    r.outDir = o.outDir;
    r.skipExisting = o.skipExisting;
    std::error_code ec;
    for (const std::string& dir : o.dirs)
        if (!fs::is_directory(dir, ec)) r.missingFolders.push_back(dir);
    r.signal = signal;
    r.exitCode = exitCode;
    r.seconds = seconds;
    for (const BatchEntry* e : mine) {
        ReportedSet s;
        s.position = size_t(e - all.data());
        s.pictures = e->job.pictures;
        s.output = e->job.output;
        s.status = StatusOf(*e);
        s.file = e->failSubject.empty() ? e->name : e->failSubject;
        s.reason = e->failure;
        s.warning = e->warning;
        s.seconds = e->seconds;
        if (e->aligned) s.align = &e->align;
        s.lensFromDatabase = e->lensFromDatabase;
        r.sets.push_back(std::move(s));
    }
    return r;
}

// Writes the report when one was asked for; returns the exit code, 1 when the report was
// asked for and not written.
int FinishReport(const BatchOptions& o, const std::vector<BatchEntry>& all, const std::vector<BatchEntry*>& mine,
                 double seconds, int signal, int exitCode) {
    if (o.reportJson.empty()) return exitCode;
    const std::string file = ReportFileName(o.reportJson, o.shard);
    std::string reason;
    if (WriteBatchReport(file, ReportOf(o, all, mine, seconds, signal, exitCode), reason)) return exitCode;
    Fail(file, reason);
    return exitCode == kExitOk ? kExitFailure : exitCode;
}

}  // namespace

int RunBatch(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    BatchOptions o;
    if (const int code = ReadOptions(args, o); code >= 0) return code;

    Settings settings;
    if (!o.list) {
        std::string subject, reason;
        if (!LoadCliSettings(o.settingsFile, settings, subject, reason)) return Fail(subject, reason);
        if (!LoadCliCamera(o.choices.camera, o.settingsFile, settings, subject, reason)) return Fail(subject, reason);
        std::error_code ec;
        fs::create_directories(o.outDir, ec);
        if (!fs::is_directory(o.outDir, ec)) return Fail(o.outDir, "cannot create the output folder");
        if (!o.reportJson.empty() && !PrepareReportFile(ReportFileName(o.reportJson, o.shard))) return kExitFailure;
        WatchInterrupts();
    }
    int failedFolders = 0;
    std::vector<BatchEntry> all = FindSets(o, settings, failedFolders);
    if (all.empty()) {
        if (failedFolders == 0) Fail("batch", "no fisheye sets found");
        return o.list ? kExitFailure : FinishReport(o, all, {}, 0.0, 0, kExitFailure);
    }
    std::vector<BatchEntry*> mine;  // this shard's sets
    for (size_t i = 0; i < all.size(); ++i)
        if (o.shard.Takes(i)) mine.push_back(&all[i]);

    if (o.list) {
        for (const BatchEntry* e : mine) std::printf("%s\n", Shown(e->name).c_str());
        std::fflush(stdout);
        return failedFolders == 0 ? kExitOk : kExitFailure;
    }
    const auto start = std::chrono::steady_clock::now();
    if (o.skipExisting) MarkUpToDate(mine, SettingsSource(o));
    LimitAllocationArenas();
    if (!mine.empty()) CompileSets(mine, o.jobs, o.report);
    RetryAloneForMemory(mine, o.jobs, o.report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int signal = InterruptSignal();
    const bool noneFailed = Report(mine, o, seconds, signal);
    const int exitCode = signal != 0                        ? ExitCodeForSignal(signal)
                         : noneFailed && failedFolders == 0 ? kExitOk
                                                            : kExitFailure;
    return FinishReport(o, all, mine, seconds, signal, exitCode);
}

}  // namespace rr::cli
