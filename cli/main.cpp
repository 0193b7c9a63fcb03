// reriradi-cli: compiles fisheye sets into panoramas without any window.

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/formats/file_io.h"

namespace {

const char kUsage[] =
    "usage: reriradi-cli <command> [options]\n"
    "\n"
    "Three circular-fisheye pictures, turned about 120 degrees between shots, become one\n"
    "360 x 180 degree equirectangular panorama.\n"
    "\n"
    "commands:\n"
    "  compile   compile one set into a JPEG or BMP panorama\n"
    "  detect    find the fisheye circle of a set\n"
    "  batch     compile every set of some folders, several at once\n"
    "  encode    encode a BMP picture as JPEG\n"
    "  sample    write a synthetic fisheye set and its settings\n"
    "  publish   make a panorama into a folder that shows it in any web browser\n"
    "\n"
    "'reriradi-cli <command> --help' describes each command.\n";

}  // namespace

namespace {

int RunCommand(int argc, char** argv) {
    using namespace rr::cli;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "compile") return RunCompile(argc, argv, 2);
    if (command == "detect") return RunDetect(argc, argv, 2);
    if (command == "batch") return RunBatch(argc, argv, 2);
    if (command == "encode") return RunEncode(argc, argv, 2);
    if (command == "sample") return RunSample(argc, argv, 2);
    if (command == "publish") return RunPublish(argc, argv, 2);
    return Fail(command, "unknown command (try --help)", kExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rr::cli;
    // Every command names what ran out of memory where it happens; this is the last guard, so
    // that a shortage found anywhere else still ends as one line and exit 1, never an abort.
    try {
        return RunCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(argc > 1 ? argv[1] : "reriradi-cli", rr::kNotEnoughMemory);
    } catch (const std::length_error&) {
        return Fail(argc > 1 ? argv[1] : "reriradi-cli", rr::kNotEnoughMemory);
    }
}
