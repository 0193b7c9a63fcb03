// reriradi-cli encode: the JPEG encoder on a BMP picture.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/formats/bmp_to_jpeg.h"

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli encode IN.bmp OUT.jpg [--quality Q] [--metadata] [--exif-from SHOT.jpg]\n"
    "\n"
    "Encodes an uncompressed 24- or 32-bit BMP picture as a baseline JPEG file with the\n"
    "program's own encoder.\n"
    "  --quality Q  50 to 100 (default 95); any other number means 75\n"
    "  --metadata   describe the picture as a 360 x 180 degree panorama (GPano XMP); without\n"
    "               it (and without --exif-from) no metadata is written\n"
    "  --exif-from SHOT.jpg  also carry the camera's EXIF over from SHOT.jpg (implies --metadata)\n";

}  // namespace

int RunEncode(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    int quality = 95;
    bool metadata = false;
    std::string exifFrom;
    std::vector<std::string> files;
    while (!args.Done()) {
        const std::string a = args.Next();
        if (a == "--quality") {
            if (args.Done()) return Fail("encode", "--quality needs a number", kExitUsage);
            const std::string v = args.Next();
            if (!ParseInt(v, quality))
                return Fail("encode", "--quality needs a whole number, not '" + v + "'", kExitUsage);
        } else if (a == "--metadata") {
            metadata = true;
        } else if (a == "--exif-from") {
            if (args.Done()) return Fail("encode", "--exif-from needs a file name", kExitUsage);
            exifFrom = args.Next();
            metadata = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("encode", "unknown option '" + a + "'", kExitUsage);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Fail("encode", "give IN.bmp and OUT.jpg (try --help)", kExitUsage);
    // Encoded straight from the BMP file's rows (checked as ReadBmpFile checks them).
    std::string error;
    std::string warning;
    bool inputFailed = false;
    if (!EncodeBmpFile(files[0], files[1], quality, &error, &inputFailed, metadata ? &exifFrom : nullptr, &warning)) {
        if (inputFailed) return Fail(files[0], error.empty() ? "cannot be read" : error);
        return Fail(files[1], error.empty() ? "cannot be written" : error);
    }
    if (!warning.empty()) Warn(exifFrom, warning);
    return kExitOk;
}

}  // namespace rr::cli
