#include "core/formats/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rr {

bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = std::fopen(fileName.c_str(), "rb");
    if (f == nullptr) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        ok = length == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) bytes.clear();
    return ok;
}

MappedFile::~MappedFile() {
    if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

bool MappedFile::Open(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            mapping_ = p;
            data_ = static_cast<const uint8_t*>(p);
        }
    }
    ::close(fd);
    if (mapping_ != nullptr || size_ == 0) return true;
    // No mapping (some file systems): read the file instead.
    if (!ReadWholeFile(fileName, copy_)) return false;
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

// Gives the unnamed file `fd` the name `temp` (a free name beside the target); false when the
// system cannot link it (no /proc, a file system without the link call).
bool NameUnnamedFile(int fd, const std::string& target, std::string& temp) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool WriteFileReplacing(const std::string& fileName, const std::vector<ByteSpan>& pieces, std::string* error) {
    if (fileName.empty()) {
        if (error != nullptr) *error = "empty file name";
        return false;
    }
    const std::string target = FinalTarget(fileName);
    // The new contents go first into an unnamed file in the target's folder (the rename stays
    // on one file system): a write killed half way leaves nothing behind. It is named only for
    // the instant of the rename over the target. Where the system has no unnamed files, a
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
        temp = target + ".tmpXXXXXX";
        fd = ::mkstemp(temp.data());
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

}  // namespace rr
