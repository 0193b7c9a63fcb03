#pragma once
// Running reriradi-cli from a test as a user runs it from a shell.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rr::testing {

struct CliRun {
    int code = -1;
    std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs reriradi-cli with `args` (shell words) in the folder `cwd`; `environment` (shell
/// words "NAME=value ...") is set for it alone.
inline CliRun Cli(const std::string& args, const std::filesystem::path& cwd, const std::string& environment = "") {
    const std::filesystem::path out = cwd / ".cli_out", err = cwd / ".cli_err";
    const std::string cmd = "cd '" + cwd.string() + "' && " + environment + " '" RERIRADI_CLI "' " + args + " >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

/// The number of lines of a text (its newlines).
inline int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

}  // namespace rr::testing
