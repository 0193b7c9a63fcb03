// batch --skip-existing and --report-json: a rerun leaves the sets whose outputs are up to date,
// and the JSON report says what became of every set, also when Ctrl-C or SIGTERM stops the
// batch half way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "core/formats/output_lock.h"
#include "json_reader.h"
#include "test_pictures.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::JsonReader;
using testing::JsonValue;
using testing::Lines;
using testing::ReadBytes;
using testing::Slurp;
using testing::TempDir;
using testing::WriteBytes;

const std::vector<uint8_t> kMarker = {'o', 'l', 'd'};  // an output a test put there itself

// Whether a writer holds the output lock of `output` now: a batch has that set in hand.
bool OutputInHand(const fs::path& output) {
    const std::string name = "@" + OutputLockName(output.string());
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    while (std::getline(sockets, line))
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    return false;
}

// Runs reriradi-cli with `args` in `cwd` as Cli does, and sends it `sig` `times` times, 50 ms
// apart, as soon as `due()`: the way a Ctrl-C or a scheduler's SIGTERM arrives in the middle
// of a batch (Slurm's cancel sends SIGTERM more than once). The program gets SIGINT and SIGTERM
// at their default actions, whatever this process has.
CliRun CliWithSignal(const std::vector<std::string>& args, const fs::path& cwd, const std::function<bool()>& due,
                     int sig, int times) {
    std::vector<std::string> words = {RERIRADI_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = (cwd / ".cli_out").string(), err = (cwd / ".cli_err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(cwd.c_str()) != 0 || o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    CliRun r;
    if (pid < 0) return r;
    int status = 0;
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + 300s;  // a hang, not a speed goal
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (!sent && due()) {
            for (int k = 0; k < times; ++k) {
                if (k > 0) std::this_thread::sleep_for(50ms);
                kill(pid, sig);
            }
            sent = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

JsonValue ReadReport(const fs::path& file) {
    JsonValue report;
    std::string error;
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_TRUE(JsonReader::Read(Slurp(file), report, error)) << file << ": " << error << "\n" << Slurp(file);
    return report;
}

// A folder `shoot` of four sets in the batch's order: alpha, beta, delta, and gamma whose
// picture 2 is not a picture. Every picture and the settings were last changed at `shot`, two
// hours ago.
class BatchRerun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Cli("sample --size 208x160 small", dir.path).code, 0); }

    // The shoot anew, beta from the larger sample when `bigBeta` (long enough to compile that a
    // test sees it in hand).
    void MakeShoot(bool bigBeta) {
        if (bigBeta && !fs::exists(dir.path / "big")) {
            ASSERT_EQ(Cli("sample --size 2000x1500 big", dir.path).code, 0);
        }
        fs::remove_all(dir.path / "shoot");
        fs::create_directories(dir.path / "shoot");
        for (const char* stem : kStems) {
            const bool big = bigBeta && std::string(stem) == "beta";
            for (int k = 1; k <= 3; ++k) {
                const fs::path to = dir.path / "shoot" / (std::string(stem) + "_000" + std::to_string(k) + ".jpg");
                if (std::string(stem) == "gamma" && k == 2)
                    WriteBytes(to.string(), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
                else
                    fs::copy_file(dir.path / (big ? "big" : "small") / ("fish_000" + std::to_string(k) + ".jpg"), to);
                fs::last_write_time(to, shot);
            }
        }
        fs::last_write_time(dir.path / "small" / "HV_ST.INI", shot);
    }

    static constexpr const char* kStems[4] = {"alpha", "beta", "delta", "gamma"};
    TempDir dir;
    const fs::file_time_type shot = fs::file_time_type::clock::now() - 120min;
    const std::string settings = "--settings small/HV_ST.INI --jobs 1";
};

// Written, failed, skipped and interrupted sets: the exit code, the summary, every output and
// every set's entry in the report (which replaces an older, longer file whole). A case gives
// one letter per set, in the order alpha, beta, delta, gamma:
//   before: the output there before the run, made 60 minutes after the pictures (+), 60 minutes
//           before them (-), at the same time (=), or none (.);
//   status: written (W), skipped (S), failed (F) or interrupted (I) in the report;
//   after:  the output holds the reference compile (R), what was there before (M), a whole
//           JPEG (J: beta from the larger sample), or there is none (N).
TEST_F(BatchRerun, SkipExistingAndTheReportOfEverySet) {
    MakeShoot(false);
    ASSERT_EQ(Cli("batch " + settings + " -o reference shoot", dir.path).code, 1);
    struct Case {
        const char* name;
        const char* options;
        bool bigBeta;
        const char* before;
        int settingsAfter;  // minutes after the pictures that the settings file changed
        int signal;         // sent while beta is compiled, after alpha; 0: none
        int exitCode;
        const char* status;
        const char* after;
        const char* summary;
    };
    const Case cases[] = {
        {"a fresh folder", "", false, "....", 0, 0, 1, "WWWF", "RRRN", "batch: 3 of 4 sets compiled into out in "},
        {"one output up to date, one older than its pictures", "--skip-existing", false, "+-..", 0, 0, 1, "SWWF",
         "MRRN", "batch: 2 of 4 sets compiled into out (1 skipped: up to date) in "},
        {"the settings changed after the outputs were made", "--skip-existing", false, "+.+.", 90, 0, 1, "WWWF", "RRRN",
         "batch: 3 of 4 sets compiled into out (0 skipped: up to date) in "},
        {"an output of the same time as its pictures", "--skip-existing", false, ".=..", 0, 0, 1, "WWWF", "RRRN",
         "batch: 3 of 4 sets compiled into out (0 skipped: up to date) in "},
        {"up-to-date outputs replaced without --skip-existing", "", false, "++..", 0, 0, 1, "WWWF", "RRRN",
         "batch: 3 of 4 sets compiled into out in "},
        {"every good set up to date", "--skip-existing", false, "+++.", 0, 0, 1, "SSSF", "MMMN",
         "batch: 0 of 4 sets compiled into out (3 skipped: up to date) in "},
        // The set in hand (beta) stops at once: no output, nothing left of it.
        {"Ctrl-C half way", "", true, "....", 0, SIGINT, 130, "WIII", "RNNN",
         "batch: interrupted (SIGINT): 1 of 4 sets compiled into out (3 not finished) in "},
        {"SIGTERM half way, skipping", "--skip-existing", true, "..+.", 0, SIGTERM, 143, "WISI", "RNMN",
         "batch: interrupted (SIGTERM): 1 of 4 sets compiled into out (1 skipped: up to date; 2 not finished) in "},
    };
    const std::map<char, std::string> statusNames = {
        {'W', "written"}, {'S', "skipped"}, {'F', "failed"}, {'I', "interrupted"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeShoot(c.bigBeta);
        fs::remove_all(dir.path / "out");
        fs::create_directories(dir.path / "out");
        for (int k = 0; k < 4; ++k) {
            if (c.before[k] == '.') continue;
            const fs::path file = dir.path / "out" / (std::string(kStems[k]) + "_0001.jpg");
            WriteBytes(file.string(), kMarker);
            const auto offset = c.before[k] == '+' ? 60min : c.before[k] == '-' ? -60min : 0min;
            fs::last_write_time(file, shot + offset);
        }
        fs::last_write_time(dir.path / "small" / "HV_ST.INI", shot + std::chrono::minutes(c.settingsAfter));
        fs::create_directories(dir.path / "reports");
        WriteBytes((dir.path / "reports" / "run.json").string(), std::vector<uint8_t>(20000, '{'));

        const std::string options = settings + (*c.options ? " " : "") + c.options;
        const std::string args = "batch " + options + " --report-json reports/run.json -o out shoot";
        CliRun r;
        if (c.signal == 0) {
            r = Cli(args, dir.path);
        } else {
            std::vector<std::string> words = {"batch", "--settings", "small/HV_ST.INI", "--jobs", "1"};
            if (*c.options) words.push_back(c.options);
            for (const char* w : {"--report-json", "reports/run.json", "-o", "out", "shoot"}) words.push_back(w);
            const fs::path alpha = dir.path / "out" / "alpha_0001.jpg", beta = dir.path / "out" / "beta_0001.jpg";
            r = CliWithSignal(
                words, dir.path, [&] { return fs::exists(alpha) && OutputInHand(beta); }, c.signal,
                c.signal == SIGTERM ? 2 : 1);
        }
        EXPECT_EQ(r.code, c.exitCode) << r.err;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_EQ(r.out.rfind(c.summary, 0), 0u) << r.out;
        EXPECT_EQ(r.err.find("gamma") != std::string::npos, c.exitCode == 1) << r.err;

        for (int k = 0; k < 4; ++k) {
            const std::string name = std::string(kStems[k]) + "_0001.jpg";
            const fs::path file = dir.path / "out" / name;
            SCOPED_TRACE(name);
            switch (c.after[k]) {
                case 'N': EXPECT_FALSE(fs::exists(file)); break;
                case 'M': EXPECT_EQ(ReadBytes(file.string()), kMarker); break;
                case 'R':
                    EXPECT_EQ(ReadBytes(file.string()), ReadBytes((dir.path / "reference" / name).string()));
                    break;
                case 'J': {
                    const std::vector<uint8_t> bytes = ReadBytes(file.string());
                    ASSERT_GT(bytes.size(), 1000u);
                    EXPECT_EQ(bytes[0], 0xFF);
                    EXPECT_EQ(bytes[1], 0xD8);
                    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
                    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
                    break;
                }
            }
        }

        // Nothing else in the folder: no temporary file of a set that was stopped.
        for (const auto& entry : fs::directory_iterator(dir.path / "out")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(std::any_of(std::begin(kStems), std::end(kStems), [&](const char* stem) {
                return name == std::string(stem) + "_0001.jpg";
            })) << name;
        }

        const JsonValue report = ReadReport(dir.path / "reports" / "run.json");
        EXPECT_EQ(report["exit_code"].number, c.exitCode);
        EXPECT_EQ(report["interrupted"].boolean, c.signal != 0);
        EXPECT_EQ(report["signal"].text, c.signal == SIGINT ? "SIGINT" : c.signal == SIGTERM ? "SIGTERM" : "");
        EXPECT_EQ(report["skip_existing"].boolean, std::string(c.options) == "--skip-existing");
        EXPECT_EQ(report["output_folder"].text, "out");
        EXPECT_EQ(report["shard"]["index"].number, 1);
        EXPECT_EQ(report["shard"]["count"].number, 1);
        const JsonValue& sets = report["sets"];
        ASSERT_EQ(sets.items.size(), 4u);
        EXPECT_EQ(report["counts"]["sets"].number, 4);
        for (const auto& [letter, status] : statusNames)
            EXPECT_EQ(report["counts"][status].number, std::count(c.status, c.status + 4, letter)) << status;
        for (int k = 0; k < 4; ++k) {
            const std::string stem = kStems[k];
            const JsonValue& s = sets[k];
            SCOPED_TRACE(stem);
            EXPECT_EQ(s["position"].number, k);
            ASSERT_EQ(s["pictures"].items.size(), 3u);
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(s["pictures"][p].text, "shoot/" + stem + "_000" + std::to_string(p + 1) + ".jpg");
            EXPECT_EQ(s["output"].text, "out/" + stem + "_0001.jpg");
            EXPECT_EQ(s["status"].text, statusNames.at(c.status[k]));
            const bool compiled = s["status"].text == "written" || s["status"].text == "failed";
            EXPECT_EQ(s["seconds"].number > 0, compiled) << s["seconds"].number;
            EXPECT_EQ(s.Has("reason"), s["status"].text == "failed");
            if (s["status"].text == "failed") {
                EXPECT_EQ(s["file"].text, "shoot/gamma_0002.jpg");
                EXPECT_FALSE(s["reason"].text.empty());
            }
            EXPECT_FALSE(s.Has("alignment"));
        }
    }
}

// One report per shard, named by %K, each holding its own sets in the batch's order; with
// --auto-align every compiled set carries the alignment's figures.
TEST_F(BatchRerun, EachShardWritesItsOwnReportWithTheAlignment) {
    MakeShoot(false);
    for (int k = 1; k <= 2; ++k) {
        const CliRun r = Cli("batch " + settings + " --auto-align --shard " + std::to_string(k) +
                                 "/2 --report-json reports/shard-%K.json -o out shoot",
                             dir.path);
        EXPECT_EQ(r.code, k == 2 ? 1 : 0) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.path / "reports" / "shard-%K.json"));
    const std::vector<std::vector<int>> positions = {{0, 2}, {1, 3}};
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("shard " + std::to_string(k));
        const JsonValue report = ReadReport(dir.path / "reports" / ("shard-" + std::to_string(k) + ".json"));
        EXPECT_EQ(report["shard"]["index"].number, k);
        EXPECT_EQ(report["shard"]["count"].number, 2);
        EXPECT_EQ(report["exit_code"].number, k == 2 ? 1 : 0);
        const JsonValue& sets = report["sets"];
        ASSERT_EQ(sets.items.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const JsonValue& s = sets[i];
            const int position = positions[size_t(k - 1)][i];
            EXPECT_EQ(s["position"].number, position);
            EXPECT_EQ(s["output"].text, std::string("out/") + kStems[position] + "_0001.jpg");
            const bool good = position != 3;
            EXPECT_EQ(s["status"].text, good ? "written" : "failed");
            // The broken set fails while it is opened, before any alignment.
            ASSERT_EQ(s.Has("alignment"), good);
            if (!good) continue;
            const JsonValue& a = s["alignment"];
            for (const char* figure :
                 {"mismatch_before_percent", "mismatch_after_percent", "level_difference_before_percent",
                  "level_difference_after_percent", "whole_turn_deg"})
                EXPECT_EQ(a[figure].type, JsonValue::Type::Number) << figure;
            EXPECT_GT(a["mismatch_before_percent"].number, 0.0);
            if (a["improved"].boolean) {
                EXPECT_LT(a["mismatch_after_percent"].number, a["mismatch_before_percent"].number);
            }
            for (const char* values : {"start", "applied"}) {
                EXPECT_EQ(a[values]["distance_horizontal"].type, JsonValue::Type::Number) << values;
                EXPECT_EQ(a[values]["projection"].type, JsonValue::Type::String) << values;
                EXPECT_EQ(a[values]["circle_centre"].items.size(), 2u) << values;
                EXPECT_EQ(a[values]["shots"].items.size(), 3u) << values;
            }
            EXPECT_TRUE(a["applied"]["shots_placed"].boolean);
        }
    }
}

// A file name is bytes: quotes, backslashes, control characters and bytes that are not UTF-8
// come back exactly from the JSON, which stays valid UTF-8. A folder that is missing is listed.
TEST_F(BatchRerun, TheReportKeepsEveryByteOfOddNames) {
    const std::string stem = "q\"uo\\te\t\x01\xc3\xa9\xff_000";
    fs::create_directories(dir.path / "odd");
    for (int k = 1; k <= 3; ++k)
        fs::copy_file(dir.path / "small" / ("fish_000" + std::to_string(k) + ".jpg"),
                      dir.path / "odd" / (stem + std::to_string(k) + ".jpg"));
    const CliRun r = Cli("batch " + settings + " --report-json report.json -o out odd gone", dir.path);
    EXPECT_EQ(r.code, 1) << r.err;
    const JsonValue report = ReadReport(dir.path / "report.json");
    ASSERT_EQ(report["missing_folders"].items.size(), 1u);
    EXPECT_EQ(report["missing_folders"][0].text, "gone");
    ASSERT_EQ(report["sets"].items.size(), 1u);
    const JsonValue& s = report["sets"][0];
    EXPECT_EQ(s["status"].text, "written");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s["pictures"][k].text, "odd/" + stem + std::to_string(k + 1) + ".jpg");
    EXPECT_EQ(s["output"].text, "out/" + stem + "1.jpg");
    EXPECT_TRUE(fs::exists(dir.path / "out" / (stem + "1.jpg")));
}

// Options that cannot go together, and a report that could never be written, are refused
// before any set is compiled.
TEST_F(BatchRerun, RefusedBeforeCompiling) {
    MakeShoot(false);
    fs::create_directories(dir.path / "a_folder.json");
    struct Case {
        const char* args;
        int code;
        const char* mention;
    };
    const Case cases[] = {
        {"--shard 1/2 --report-json report.json -o out shoot", 2, "%K"},
        {"--shard env:IDX/2 --report-json report.json -o out shoot", 2, "%K"},
        {"--list --skip-existing shoot", 2, "--list"},
        {"--list --report-json report.json shoot", 2, "--list"},
        {"-o out shoot --report-json", 2, "--report-json needs a file name"},
        {"--report-json a_folder.json -o out shoot", 1, "a_folder.json: is a folder"},
        {"--report-json small/fish_0001.jpg/report.json -o out shoot", 1, "report.json: cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = Cli("batch " + settings + " " + c.args, dir.path, "IDX=1");
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "report.json"));
        EXPECT_TRUE(!fs::exists(dir.path / "out") || fs::is_empty(dir.path / "out"));
    }
}

// Ctrl-C or SIGTERM while a compile runs stops it at once: the exit code of the signal, one
// line saying so, the output that was there before left whole and nothing beside it, with the
// fine render (the rule) and with the engine's own panorama.
TEST_F(BatchRerun, ACompileStopsAtOnceOnASignal) {
    ASSERT_EQ(Cli("sample --size 2000x1500 big", dir.path).code, 0);
    struct Case {
        const char* render;
        int signal;
        int exitCode;
        const char* name;
    };
    for (const Case& c : {Case{"fine", SIGINT, 130, "SIGINT"}, Case{"exact", SIGTERM, 143, "SIGTERM"}}) {
        SCOPED_TRACE(std::string(c.render) + ", " + c.name);
        fs::remove_all(dir.path / "out");
        fs::create_directories(dir.path / "out");
        const fs::path output = dir.path / "out" / "pano.jpg";
        WriteBytes(output.string(), kMarker);
        const CliRun r = CliWithSignal(
            {"compile", "--settings", "big/HV_ST.INI", "--render", c.render, "-o", "out/pano.jpg", "big/fish_0001.jpg"},
            dir.path, [&] { return OutputInHand(output); }, c.signal, 1);
        EXPECT_EQ(r.code, c.exitCode) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(std::string("interrupted (") + c.name + ")"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(output.string()), kMarker);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "out"), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace rr
