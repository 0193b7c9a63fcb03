// The argument parser of every command of reriradi-cli on arbitrary argument lists, run as
// the tool runs them, in an empty scratch folder (so that every file named is missing and the
// run ends soon). The input is the command's number, then the arguments separated by zero
// bytes; an argument with a '/' or ".." is left out, so that nothing outside the folder is
// named.
// `sample` makes pictures of any size it accepts and is left out (its parser is the same kind).
// Contract: the exit code is 0, 1 or 2; nothing crashes, whatever the options and values.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "contract.h"

namespace {

// The scratch folder, made once, the current folder for every run.
void EnterScratch() {
    static const bool entered = [] {
        char pattern[] = "/tmp/fuzz_args_XXXXXX";
        CONTRACT(::mkdtemp(pattern) != nullptr);
        CONTRACT(::chdir(pattern) == 0);
        return true;
    }();
    (void)entered;
}

// Removes whatever a run made (a batch's output folder, a report).
void EmptyScratch() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rr::cli;
    if (size < 1 || size > 512) return 0;
    EnterScratch();
    std::vector<std::string> words = {"reriradi-cli", ""};
    std::string word;
    for (size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (word.find('/') == std::string::npos && word.find("..") == std::string::npos) words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());
    // The tool's messages go nowhere; the sanitizers' reports go to the fuzzer's own output.
    const int out = ::dup(1), err = ::dup(2), null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    int code = 0;
    switch (data[0] % 5) {
        case 0: code = RunCompile(argc, argv.data(), 2); break;
        case 1: code = RunDetect(argc, argv.data(), 2); break;
        case 2: code = RunBatch(argc, argv.data(), 2); break;
        case 3: code = RunEncode(argc, argv.data(), 2); break;
        default: code = RunPublish(argc, argv.data(), 2); break;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ::close(null);
    CONTRACT(code == 0 || code == 1 || code == 2);
    EmptyScratch();
    return 0;
}
