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

}  // namespace

bool WriteFileReplacing(const std::string& fileName, const std::vector<ByteSpan>& pieces, std::string* error) {
    if (fileName.empty()) {
        if (error != nullptr) *error = "empty file name";
        return false;
    }
    // The temporary file sits in the target's folder so that the rename stays on one file system.
    std::string temp = fileName + ".tmpXXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, "cannot create a file beside it", errno);
    bool ok = true;
    int code = 0;
    for (const ByteSpan& piece : pieces) {
        if (piece.size > 0 && !WriteAll(fd, piece.data, piece.size)) {
            ok = false;
            code = errno;
            break;
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    // mkstemp creates the file with mode 0600: keep the mode of the file being replaced, or
    // give a new file the usual rw-r--r--.
    if (ok) {
        struct stat existing {};
        ::fchmod(fd, ::stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), fileName.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, "cannot write", code);
    }
    return true;
}

bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size, std::string* error) {
    return WriteFileReplacing(fileName, std::vector<ByteSpan>{{data, size}}, error);
}

}  // namespace rr
