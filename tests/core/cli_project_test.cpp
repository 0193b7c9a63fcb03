// reriradi-cli compile --project: what goes with it, and a project that cannot be used named
// in one line. (The render of a saved project is tested with the desktop program that saves
// it: tests/desktop/project_commands_test.cpp.)

#include <gtest/gtest.h>

#include "cli_run.h"
#include "test_pictures.h"

namespace rr {
namespace {

TEST(CliProject, ArgumentsAndUnusableProjects) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("junk.rrproj"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'});
    struct Case {
        const char* args;
        int code;
        const char* says;  // a piece of the one line on standard error
    };
    const Case cases[] = {
        {"compile --project", 2, "--project needs a file name"},
        {"compile --project p.rrproj -o out.jpg fish_0001.jpg", 2, "names its own pictures"},
        {"compile --project p.rrproj --auto-align -o out.jpg", 2, "--project goes only with"},
        {"compile --project p.rrproj --settings HV_ST.INI -o out.jpg", 2, "--project goes only with"},
        {"compile --project p.rrproj", 2, "missing -o OUT"},
        {"compile --project missing.rrproj -o out.jpg", 1, "missing.rrproj: no such file"},
        {"compile --project junk.rrproj -o out.jpg", 1, "junk.rrproj: is not a Reriradi project"},
        {"compile --project junk.rrproj --render exact -o out.bmp", 1, "junk.rrproj: is not a Reriradi project"},
    };
    for (const Case& c : cases) {
        const testing::CliRun r = testing::Cli(c.args, dir.path);
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path / "out.jpg")) << c.args;
    }
}

}  // namespace
}  // namespace rr
