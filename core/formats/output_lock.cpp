/*
 * Locks an output file by binding a Unix socket in the abstract namespace under a name hashed from
 * the file's canonical path. A second bind of that name fails with EADDRINUSE, and closing the
 * descriptor frees it. Take calls Release first, so one object holds at most one lock.
 */
#include "core/formats/output_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace rr {

namespace {

// The file a path names, the same for every spelling of it.
std::string CanonicalName(const std::string& path) {
    std::error_code ec;
    // The folder and symbolic links are resolved even when the file does not yet exist; on error
    // the path is hashed as given.
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
}

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string OutputLockName(const std::string& path) {
    char name[64];
    // The 16-character prefix plus 16 hex digits fit the 64-byte buffer.
    std::snprintf(name, sizeof name, "reriradi-output-%016llx",
                  static_cast<unsigned long long>(Fnv1a(CanonicalName(path))));
    return name;
}

OutputLock::~OutputLock() { Release(); }

void OutputLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool OutputLock::Take(const std::string& path) {
    Release();
    const std::string name = OutputLockName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = name.size();
    // The name carries no terminating zero; the socket length passed to bind ends it.
    std::memcpy(address.sun_path + 1, name.data(), length);  // sun_path[0] = 0: the abstract space
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address),
               socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0) {
        const int code = errno;
        ::close(fd);
        // Only EADDRINUSE means another holder; any other bind failure lets the write go ahead
        // unlocked.
        return code != EADDRINUSE;
    }
    fd_ = fd;
    return true;
}

}  // namespace rr
