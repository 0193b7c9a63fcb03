/*
 * Collects the shared compile options as raw strings while arguments are read, then checks them
 * all in one place. A wrong value is therefore reported only by `ApplyCompileChoices`, after every
 * argument has been taken, whatever order the options came in.
 */
#include "cli/compile_choices.h"

namespace rr::cli {

int TakeCompileChoice(const std::string& a, Args& args, CompileChoices& o, const char* command) {
    std::string* into = nullptr;
    const char* missing = nullptr;
    if (a == "--render") {
        into = &o.render;
        missing = "--render needs fine or exact";
    } else if (a == "--width") {
        into = &o.width;
        missing = "--width needs a number or native";
    } else if (a == "--level") {
        into = &o.level;
        missing = "--level takes scene";
    } else if (a == "--camera") {
        into = &o.camera;
        missing = "--camera needs a file name";
    } else {
        // 0 lets the caller try its own options on the same argument.
        return 0;
    }
    // The next argument is taken whatever it looks like, so in "--width -o" the string "-o"
    // becomes the width.
    if (args.Done()) {
        Fail(command, missing, kExitUsage);
        return -1;
    }
    *into = args.Next();
    return 1;
}

bool ApplyCompileChoices(const CompileChoices& o, CompileJob& job, const char* command) {
    // `render` starts as "fine", so only a given value other than fine or exact fails.
    if (o.render == "exact")
        job.render = RenderKind::Exact;
    else if (o.render != "fine")
        return Fail(command, "--render takes fine or exact, not '" + o.render + "'", kExitUsage), false;
    if (!o.level.empty() && o.level != "scene") return Fail(command, "--level takes scene", kExitUsage), false;
    job.levelScene = !o.level.empty();
    if (!o.width.empty()) {
        int width = 0;
        if (o.width == "native")
            job.width = kNativeWidth;
        else if (ParseInt(o.width, width) && width >= 16 && width <= 65534 && width % 2 == 0)
            job.width = width;
        else
            return Fail(command, "--width takes an even number from 16 to 65534 or native", kExitUsage), false;
        // Checked after the width is parsed, so a malformed width is reported first.
        if (job.render == RenderKind::Exact)
            return Fail(command, "--width goes with the fine render", kExitUsage), false;
    }
    return true;
}

}  // namespace rr::cli
