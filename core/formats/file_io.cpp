#include "core/formats/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace rr {

int OpenRegularFile(const std::string& fileName, uint64_t& size, std::string* reason) {
    size = 0;
    auto refuse = [&](const std::string& why) {
        if (reason != nullptr) *reason = why;
        return -1;
    };
    struct stat st {};
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0)
        return refuse(errno == ENOENT || errno == ENOTDIR || fileName.empty()
                          ? "no such file"
                          : std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
    // O_NONBLOCK: should the name have become a FIFO since the check, the open does not wait
    // for a writer (and the check after it refuses the FIFO).
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = uint64_t(st.st_size);
    return fd;
}

namespace {

// Reads `size` bytes from the start of `fd` into `bytes` (allocated here); false with
// `reason` on a read error, a file that changed length, or no memory.
bool ReadDescriptor(int fd, uint64_t size, std::vector<uint8_t>& bytes, std::string* reason) {
    auto refuse = [&](const std::string& why) {
        if (reason != nullptr) *reason = why;
        bytes = {};
        return false;
    };
    if (size > uint64_t(PTRDIFF_MAX)) return refuse(kNotEnoughMemory);
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return refuse(kNotEnoughMemory);
    } catch (const std::length_error&) {
        return refuse(kNotEnoughMemory);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0) return refuse("cannot be read: it became shorter while being read");
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes, size_t maxSize, std::string* reason) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = OpenRegularFile(fileName, size, reason);
    if (fd < 0) return false;
    if (size > maxSize) {
        ::close(fd);
        if (reason != nullptr)
            *reason = "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxSize) + ")";
        return false;
    }
    const bool ok = ReadDescriptor(fd, size, bytes, reason);
    ::close(fd);
    return ok;
}

MappedFile::~MappedFile() {
    if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

bool MappedFile::Open(const std::string& fileName) {
    uint64_t length = 0;
    const int fd = OpenRegularFile(fileName, length, &reason_);
    if (fd < 0) return false;
    if (length > uint64_t(PTRDIFF_MAX)) {
        ::close(fd);
        reason_ = kNotEnoughMemory;
        return false;
    }
    size_ = size_t(length);
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            mapping_ = p;
            data_ = static_cast<const uint8_t*>(p);
        }
    }
    if (mapping_ != nullptr || size_ == 0) {
        ::close(fd);
        return true;
    }
    // No mapping: a file system without it (read the file instead), or no address space for
    // it (and then no room to read it either: the read says "not enough memory").
    const bool ok = ReadDescriptor(fd, length, copy_, &reason_);
    ::close(fd);
    if (!ok) {
        size_ = 0;
        return false;
    }
    data_ = copy_.data();
    size_ = copy_.size();
    return true;
}

namespace {

bool Fail(std::string* error, const char* what, int code) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(code);
    return false;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a name finally stands for: a symbolic link is followed (up to 40 links, as the
// system does) so that the file it points to is replaced and the link kept.
std::string FinalTarget(const std::string& fileName) {
    std::string path = fileName;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buffer(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || size_t(n) >= buffer.size()) return path;
        std::string target(buffer.data(), size_t(n));
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes every piece, flushes, and gives the file the mode of the file it replaces (or the
// usual rw-r--r--); false with `code` set on failure.
bool FillFile(int fd, const std::string& target, const std::vector<ByteSpan>& pieces, int& code) {
    for (const ByteSpan& piece : pieces) {
        if (piece.size > 0 && !WriteAll(fd, piece.data, piece.size)) {
            code = errno;
            return false;
        }
    }
    if (::fsync(fd) != 0) {
        code = errno;
        return false;
    }
    struct stat existing {};
    ::fchmod(fd, ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    return true;
}

uint32_t Fnv1a32(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The start of every temporary name of the output `target`: its own name cut to 100 bytes (so
// that the whole temporary name stays far below the system's 255), a hash of the whole name
// (outputs whose names begin alike still differ), and ".tmp". The writer's process id and a
// counter follow.
std::string TempPrefix(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char hash[16];
    std::snprintf(hash, sizeof hash, ".%08x", Fnv1a32(name));
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + name.substr(0, 100) + hash + ".tmp";
}

}  // namespace

std::string TemporaryName(const std::string& target, long pid, int n) {
    return TempPrefix(target) + std::to_string(pid) + "_" + std::to_string(n);
}

namespace {

// Removes the temporary files of `target` that a killed writer left: the names TempPrefix
// gives followed by "<pid>_<n>", whose process no longer runs.
void RemoveLeftovers(const std::string& target) {
    const std::string prefix = TempPrefix(target);
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) continue;
        const char* rest = name.c_str() + start.size();
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(rest, &end, 10);
        if (errno != 0 || end == rest || *end != '_' || pid <= 0 || pid == long(::getpid())) continue;
        const char* counter = end + 1;
        std::strtol(counter, &end, 10);
        if (end == counter || *end != '\0') continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// Gives the unnamed file `fd` the name `temp` (a free name beside the target); false when the
// system cannot link it (no /proc, a file system without the link call).
bool NameUnnamedFile(int fd, const std::string& target, std::string& temp) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = TemporaryName(target, long(::getpid()), attempt);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Creates a new named temporary file beside the target; -1 on failure (errno set).
int CreateNamedTemp(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temp = TemporaryName(target, long(::getpid()), attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool WriteFileReplacing(const std::string& fileName, const std::vector<ByteSpan>& pieces, std::string* error) {
    if (fileName.empty()) {
        if (error != nullptr) *error = "empty file name";
        return false;
    }
    const std::string target = FinalTarget(fileName);
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode))  // a loop, or too many links
        return Fail(error, "cannot write", ELOOP);
    // Only a regular file is ever replaced: a rename over a device node, a FIFO or a socket
    // would put a plain file in its place (as root, over /dev/null).
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (error != nullptr) *error = "not a regular file";
        return false;
    }
    RemoveLeftovers(target);
    // The new contents go first into an unnamed file in the target's folder (the rename stays
    // on one file system): a write killed half way leaves nothing behind. It is named only for
    // the instant of the rename over the target (a kill in that instant leaves the name, which
    // the next write of the same output removes). Where the system has no unnamed files, a
    // named temporary file beside the target is used instead.
    bool ok = false;
    int code = 0;
    std::string temp;
    int fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ok = FillFile(fd, target, pieces, code);
        if (ok && !NameUnnamedFile(fd, target, temp)) {
            temp.clear();
            ok = false;
            code = -1;  // try again below with a named temporary file
        }
        ::close(fd);
    }
    if (fd < 0 || code == -1) {
        fd = CreateNamedTemp(target, temp);
        if (fd < 0) {
            const int failed = errno;
            const std::string what = "the folder " + FolderOf(target) + " cannot be written";
            return Fail(error, what.c_str(), failed);
        }
        code = 0;
        ok = FillFile(fd, target, pieces, code);
        if (::close(fd) != 0 && ok) {
            ok = false;
            code = errno;
        }
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        if (!temp.empty()) ::unlink(temp.c_str());
        return Fail(error, "cannot write", code);
    }
    return true;
}

bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size, std::string* error) {
    return WriteFileReplacing(fileName, std::vector<ByteSpan>{{data, size}}, error);
}

std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs) {
    if (output.empty()) return "empty file name";
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0) return {};  // a new file (or one the write will name)
    if (!S_ISREG(out.st_mode)) return "not a regular file";
    for (const std::string& input : inputs) {
        struct stat in {};
        if (!input.empty() && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return "is one of the inputs (" + input + "); give another output name";
    }
    return {};
}

}  // namespace rr
