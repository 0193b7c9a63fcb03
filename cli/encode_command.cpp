// reriradi-cli encode: the JPEG encoder on a BMP picture.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/formats/bmp_to_jpeg.h"
#include "core/formats/file_io.h"

namespace rr::cli {

namespace {

const char kUsage[] =
    "usage: reriradi-cli encode IN.bmp OUT.jpg [--quality Q] [--metadata] [--exif-from SHOT.jpg]\n"
    "\n"
    "Encodes an uncompressed 24- or 32-bit BMP picture as a baseline JPEG file with the\n"
    "program's own encoder. OUT must end in .jpg or .jpeg, may not be IN or SHOT.jpg (by any\n"
    "name), and when it exists must be a regular file, which is replaced whole.\n"
    "  --quality Q  50 to 100 (default 95); any other number means 75\n"
    "  --metadata   describe the picture as a 360 x 180 degree panorama (GPano XMP); without\n"
    "               it (and without --exif-from) no metadata is written\n"
    "  --exif-from SHOT.jpg  also carry the camera's EXIF over from SHOT.jpg (implies --metadata)\n";

}  // namespace

// All checks on arguments, the output name and the inputs run before EncodeBmpFile, so any refusal
// returns before the output is touched.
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
            // Only a whole number is required here; the usage text says values outside 50 to 100
            // mean 75, and no range check is made in this function.
            if (!ParseInt(v, quality))
                return Fail("encode", "--quality needs a whole number, not '" + v + "'", kExitUsage);
        } else if (a == "--metadata") {
            metadata = true;
        } else if (a == "--exif-from") {
            // An empty name after --exif-from is refused: it would leave exifFrom empty, so no
            // EXIF source would be checked or used while metadata was still turned on.
            if (args.Done() || args.Peek().empty()) return Fail("encode", "--exif-from needs a file name", kExitUsage);
            exifFrom = args.Next();
            // --exif-from implies --metadata, so whenever an EXIF source is given the encoder
            // receives a non-null pointer to it.
            metadata = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("encode", "unknown option '" + a + "'", kExitUsage);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Fail("encode", "give IN.bmp and OUT.jpg (try --help)", kExitUsage);
    const std::string& in = files[0];
    const std::string& out = files[1];
    if (in.empty() || out.empty()) return Fail("encode", "an empty file name (try --help)", kExitUsage);
    // The output is always JPEG: a name promising another format is refused, not written with
    // JPEG bytes under it.
    if (OutputKindOf(out) != OutputKind::Jpeg)
        return Fail(out, "unknown output type for encode (the name must end in .jpg or .jpeg)", kExitUsage);
    std::vector<std::string> inputs{in};
    if (!exifFrom.empty()) inputs.push_back(exifFrom);
    // A non-negative result is the exit code of a refusal of OUT, for example OUT naming the same
    // file as an input; only a negative result lets the command go on.
    if (const int code = RefuseOutput(out, inputs); code >= 0) return code;
    // Every input is a regular file, checked before it is opened (a FIFO is never waited on).
    uint64_t size = 0;
    std::string reason;
    for (const std::string& input : inputs) {
        // The descriptor only proves that the input is a regular file and is closed at once; size
        // is overwritten for each input and not used afterwards.
        const int fd = OpenRegularFile(input, size, &reason);
        if (fd < 0) return Fail(input, reason);
        ::close(fd);
    }
    // Encoded straight from the BMP file's rows (checked as ReadBmpFile checks them).
    std::string error;
    std::string warning;
    bool inputFailed = false;
    // A null pointer asks for no metadata at all; with --metadata alone it points to an empty
    // exifFrom.
    if (!EncodeBmpFile(in, out, quality, &error, &inputFailed, metadata ? &exifFrom : nullptr, &warning)) {
        // inputFailed puts the blame on IN; otherwise a memory shortage is still reported against
        // IN, and every other error against OUT.
        if (inputFailed) return Fail(in, error.empty() ? "cannot be read" : error);
        return Fail(error == kNotEnoughMemory ? in : out, error.empty() ? "cannot be written" : error);
    }
    // A warning does not change the outcome: the file was written and the exit code stays kExitOk.
    if (!warning.empty()) Warn(exifFrom, warning);
    return kExitOk;
}

}  // namespace rr::cli
