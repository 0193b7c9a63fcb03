#pragma once
// The options that choose what a compile renders, shared by compile and batch: --render,
// --width, --level and --camera.

#include <string>

#include "cli/cli_common.h"
#include "cli/compile_set.h"

namespace rr::cli {

struct CompileChoices {
    std::string render = "fine";  ///< --render: fine or exact
    std::string width;            ///< --width as given (empty: the engine's 2 N)
    std::string level;            ///< --level as given (empty: no levelling)
    std::string camera;           ///< --camera FILE (empty: the .CAM file beside the settings)
};

/// Takes `option` (and its value from `args`) when it is one of these. Returns 0 when it is
/// not one of them, 1 when taken, and -1 after printing the usage error for a missing value
/// (`command` names the command in the message).
int TakeCompileChoice(const std::string& option, Args& args, CompileChoices& o, const char* command);

/// Checks the options and sets them on `job`; false after printing the usage error.
bool ApplyCompileChoices(const CompileChoices& o, CompileJob& job, const char* command);

}  // namespace rr::cli
