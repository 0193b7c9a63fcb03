// The rules of every output on names of any bytes, in a scratch folder holding one of each
// kind of thing a name can stand for: a regular file, a folder, a FIFO, a device, a link to
// the regular file, a dangling link, a link loop. The first byte picks the writer's
// input (one of those entries); the rest is the output's name (a '/' becomes '_', so that every
// name stays in the folder). Contract: the refusal and the write agree on what is not a regular
// file; nothing that is not a regular file is ever replaced; an output that is the input is
// refused; a write either leaves the output holding exactly the new bytes or fails with a
// reason; no temporary file is ever left beside it; nothing waits on the FIFO.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contract.h"
#include "core/formats/file_io.h"

using namespace rr;

namespace {

const char* const kEntries[] = {"file", "folder", "fifo", "to_null", "to_file", "dangling", "loop"};

// The scratch folder, made once per process.
const std::string& Scratch() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_output_names_XXXXXX";
        CONTRACT(::mkdtemp(pattern) != nullptr);
        return std::string(pattern);
    }();
    return folder;
}

mode_t KindOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Puts the scratch folder back as it starts: the entries above and nothing else.
void Reset() {
    const std::string& d = Scratch();
    DIR* dir = ::opendir(d.c_str());
    CONTRACT(dir != nullptr);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& n : names) {
        const std::string p = d + "/" + n;
        if (KindOf(p) == S_IFDIR)
            ::rmdir(p.c_str());
        else
            ::unlink(p.c_str());
    }
    const int fd = ::open((d + "/file").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CONTRACT(fd >= 0 && ::write(fd, "input", 5) == 5);
    ::close(fd);
    CONTRACT(::mkdir((d + "/folder").c_str(), 0755) == 0);
    CONTRACT(::mkfifo((d + "/fifo").c_str(), 0600) == 0);
    // The device: as root a node of its own (a broken rule must never replace the system's
    // /dev/null), else a link to /dev/null, which only root could replace.
    if (::geteuid() == 0)
        CONTRACT(::mknod((d + "/to_null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0);
    else
        CONTRACT(::symlink("/dev/null", (d + "/to_null").c_str()) == 0);
    CONTRACT(::symlink("file", (d + "/to_file").c_str()) == 0);
    CONTRACT(::symlink("missing/none", (d + "/dangling").c_str()) == 0);
    CONTRACT(::symlink("loop", (d + "/loop").c_str()) == 0);
}

// True when the folder holds a name with ".tmp" that is not one of the fuzz names.
bool TemporaryLeft(const std::string& output) {
    DIR* dir = ::opendir(Scratch().c_str());
    CONTRACT(dir != nullptr);
    bool left = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n.find(".tmp") != std::string::npos && Scratch() + "/" + n != output) left = true;
    }
    ::closedir(dir);
    return left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 400) return 0;
    Reset();
    const std::string input = Scratch() + "/" + kEntries[data[0] % 7];
    std::string name;
    for (size_t i = 1; i < size; ++i) name += data[i] == '/' ? '_' : (data[i] == 0 ? '0' : char(data[i]));
    const std::string output = Scratch() + "/" + name;
    const bool wasNotRegular = [&] {
        struct stat st {};
        return ::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    }();
    const mode_t kindBefore = KindOf(output);

    const std::string refusal = OutputRefusal(output, {input});
    if (wasNotRegular) CONTRACT(refusal == "not a regular file");
    struct stat in {
    }, out{};
    if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino && S_ISREG(out.st_mode))
        CONTRACT(refusal.find("is one of the inputs") == 0);

    static const char kBytes[] = "new contents";
    std::string error;
    const bool written = WriteFileReplacing(output, kBytes, sizeof kBytes, &error);
    CONTRACT(written || !error.empty());
    if (wasNotRegular) CONTRACT(!written && error == "not a regular file");
    if (wasNotRegular) CONTRACT(KindOf(output) == kindBefore);
    if (written) {
        std::vector<uint8_t> back;
        CONTRACT(ReadWholeFile(output, back));
        CONTRACT(back.size() == sizeof kBytes && std::memcmp(back.data(), kBytes, sizeof kBytes) == 0);
    }
    CONTRACT(!TemporaryLeft(output));
    CONTRACT(KindOf(Scratch() + "/fifo") == S_IFIFO && KindOf(Scratch() + "/folder") == S_IFDIR);
    struct stat device {};
    CONTRACT(::stat((Scratch() + "/to_null").c_str(), &device) == 0 && S_ISCHR(device.st_mode));
    return 0;
}
