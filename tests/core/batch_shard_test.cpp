// Sharded batches, with a cluster simulated on one machine: the runs of a job array share one
// output folder and together write exactly what one unsharded batch writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::Lines;
using testing::ReadBytes;
using testing::Slurp;
using testing::TempDir;

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesOf(const fs::path& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return files;
}

// A UTF-8 locale of this machine other than C: en_US.UTF-8 when installed.
std::string Utf8Locale() {
    std::string all;
    if (FILE* p = popen("locale -a 2>/dev/null", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) all += buffer;
        pclose(p);
    }
    return all.find("en_US.utf8") != std::string::npos ? "en_US.UTF-8" : "C.UTF-8";
}

// Three folders of sets whose names sort differently by bytes and by a locale's collation
// (Beta before alpha by bytes), six sets in all, one of them incomplete.
class BatchShards : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"alpha", "Beta", "gamma"}) {
            ASSERT_EQ(Cli(std::string("sample --size 208x160 ") + folder, dir.path).code, 0);
            fs::remove(dir.path / folder / "HV_ST.INI");
        }
        ASSERT_EQ(Cli("sample --size 208x160 settings_source", dir.path).code, 0);
        // alpha: fish 1-3 and 4-6; Beta: room 1-3 and 4-6; gamma: hall 1-3 and a lone hall 7.
        auto copy = [&](const char* folder, const char* stem, int from, int to) {
            fs::copy_file(dir.path / "settings_source" / ("fish_000" + std::to_string(from) + ".jpg"),
                          dir.path / folder / (std::string(stem) + "_000" + std::to_string(to) + ".jpg"));
        };
        for (int k = 1; k <= 3; ++k) {
            copy("alpha", "fish", k, k + 3);
            fs::rename(dir.path / "Beta" / ("fish_000" + std::to_string(k) + ".jpg"),
                       dir.path / "Beta" / ("room_000" + std::to_string(k) + ".jpg"));
            copy("Beta", "room", k, k + 3);
            fs::rename(dir.path / "gamma" / ("fish_000" + std::to_string(k) + ".jpg"),
                       dir.path / "gamma" / ("hall_000" + std::to_string(k) + ".jpg"));
        }
        copy("gamma", "hall", 1, 7);
    }
    TempDir dir;
    const std::string settings = "--settings settings_source/HV_ST.INI --jobs 1";
    const std::vector<std::string> order = {"Beta/room_0001.jpg",  "Beta/room_0004.jpg",  "alpha/fish_0001.jpg",
                                            "alpha/fish_0004.jpg", "gamma/hall_0001.jpg", "gamma/hall_0007.jpg"};
};

// --list: the same order whatever the order of the folders, the locale or the run.
TEST_F(BatchShards, ListOrderIsFixedAcrossRunsLocalesAndArgumentOrder) {
    const std::string utf8 = Utf8Locale();
    for (const std::string& environment :
         {std::string("LC_ALL=C"), "LC_ALL=" + utf8, "LC_ALL=" + utf8 + " LANG=" + utf8}) {
        for (const char* folders : {"alpha Beta gamma", "gamma alpha Beta", "Beta gamma alpha"}) {
            SCOPED_TRACE(environment + " / " + folders);
            const CliRun r = Cli(std::string("batch --list ") + folders, dir.path, environment);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(SplitLines(r.out), order);
        }
    }
    // A shard's list is its share of the whole list.
    for (int k = 1; k <= 4; ++k) {
        const CliRun r = Cli("batch --list --shard " + std::to_string(k) + "/4 gamma Beta alpha", dir.path);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> expected;
        for (size_t i = size_t(k - 1); i < order.size(); i += 4) expected.push_back(order[i]);
        EXPECT_EQ(SplitLines(r.out), expected) << k;
    }
}

// Three shards run at once into one folder: exactly the files of one unsharded batch, byte for
// byte, nothing else left there, each set compiled by one shard only, and each shard's exit
// code its own.
TEST_F(BatchShards, ThreeShardsAtOnceWriteExactlyTheUnshardedFiles) {
    const CliRun whole = Cli("batch " + settings + " -o whole alpha Beta gamma", dir.path);
    EXPECT_EQ(whole.code, 1) << "the lone hall_0007 fails";
    const auto expected = FilesOf(dir.path / "whole");
    ASSERT_EQ(expected.size(), 5u);

    // The three shards of a job array, K read as a job array gives it: the first from a
    // 0-based index, the second from a 1-based one, the third given outright.
    const std::string cli = "'" RERIRADI_CLI "' batch " + settings + " -o shared ";
    const std::string script = "cd '" + dir.path.string() + "' && { " + "(IDX=0 " + cli +
                               "--shard env:IDX/3:0 gamma Beta alpha >s1.out 2>s1.err; echo $? >s1.code) & " +
                               "(TASK=2 " + cli +
                               "--shard env:TASK/3 alpha gamma Beta >s2.out 2>s2.err; echo $? >s2.code) & " + "(" +
                               cli + "--shard 3/3 Beta alpha gamma >s3.out 2>s3.err; echo $? >s3.code) & wait; }";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(FilesOf(dir.path / "shared"), expected);

    // Shard K takes positions K-1 and K+2 of the order; hall_0007 (position 5) fails in shard 3.
    int compiledSets = 0;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("shard " + std::to_string(k));
        const std::string n = std::to_string(k);
        const std::string out = Slurp(dir.path / ("s" + n + ".out"));
        EXPECT_EQ(Slurp(dir.path / ("s" + n + ".code")), k == 3 ? "1\n" : "0\n");
        EXPECT_EQ(Lines(out), 1) << out;
        EXPECT_NE(out.find("shard " + n + "/3: " + (k == 3 ? "1" : "2") + " of 2 sets"), std::string::npos) << out;
        compiledSets += k == 3 ? 1 : 2;
        const std::string err = Slurp(dir.path / ("s" + n + ".err"));
        EXPECT_EQ(err.find("hall_0007") != std::string::npos, k == 3) << err;
    }
    EXPECT_EQ(compiledSets, int(expected.size()));
}

// A shard writes its own sets' outputs, replacing older files whole, and never touches the
// files of the other shards' sets.
TEST_F(BatchShards, AShardWritesOnlyItsOwnFiles) {
    ASSERT_EQ(Cli("batch " + settings + " -o whole alpha Beta gamma", dir.path).code, 1);
    const auto expected = FilesOf(dir.path / "whole");
    fs::create_directories(dir.path / "shared");
    for (const auto& [name, bytes] : expected)
        testing::WriteBytes((dir.path / "shared" / name).string(), {'o', 'l', 'd'});
    const CliRun r = Cli("batch " + settings + " --shard 2/3 -o shared alpha Beta gamma", dir.path);
    ASSERT_EQ(r.code, 0) << r.err;
    // Shard 2 of 3: Beta/room_0004.jpg and gamma/hall_0001.jpg.
    for (const auto& [name, bytes] : FilesOf(dir.path / "shared")) {
        const bool mine = name == "room_0004.jpg" || name == "hall_0001.jpg";
        if (mine)
            EXPECT_EQ(bytes, expected.at(name)) << name;
        else
            EXPECT_EQ(bytes, std::vector<uint8_t>({'o', 'l', 'd'})) << name;
    }
    EXPECT_EQ(FilesOf(dir.path / "shared").size(), expected.size());
}

// Bad shards are usage errors naming the problem, before anything is compiled.
TEST_F(BatchShards, BadShardsAreNamed) {
    struct Case {
        const char* shard;
        const char* environment;
        const char* mention;
    };
    const Case cases[] = {
        {"0/3", "", "not one of 1 to 3"},
        {"4/3", "", "not one of 1 to 3"},
        {"1/0", "", "shard count"},
        {"two", "", "K/N"},
        {"x/3", "", "'x'"},
        {"env:NOT_SET_ANYWHERE/3", "", "NOT_SET_ANYWHERE is not set"},
        {"env:IDX/3", "IDX=0", "env:NAME/N:0"},
        {"env:IDX/3:0", "IDX=3", "not one of 1 to 3"},
        {"env:IDX/3:2", "IDX=1", "base"},
        {"env:IDX/3", "IDX=abc", "'abc'"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(std::string("batch --shard ") + c.shard + " -o out alpha", dir.path, c.environment);
        EXPECT_EQ(r.code, 2) << c.shard;
        EXPECT_EQ(Lines(r.err), 1) << c.shard << " -> " << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.shard << " -> " << r.err;
        EXPECT_FALSE(fs::exists(dir.path / "out")) << c.shard;
    }
    // More shards than sets: the empty shards succeed with nothing to do.
    const CliRun r = Cli("batch " + settings + " --shard 7/7 -o out alpha", dir.path);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("shard 7/7: 0 of 0 sets"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace rr
