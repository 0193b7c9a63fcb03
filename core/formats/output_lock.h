#pragma once
// The exclusive right to write one output file while a panorama for it is being made: a
// second writer of the same name, in this process or another one on the machine, is told
// instead of both succeeding and the later file silently winning.

#include <string>

namespace rr {

/// The lock's name for the output file `path` in the system's abstract socket space (shown as
/// "@<name>" in /proc/net/unix while a writer holds it).
std::string OutputLockName(const std::string& path);

class OutputLock {
public:
    OutputLock() = default;
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;
    ~OutputLock();

    /// Takes the lock of the output file `path` (the same file by any name: the folder and
    /// symbolic links are resolved). False when another writer holds it. Where the system
    /// offers no lock at all, the write goes ahead unlocked (true). The lock is a name in the
    /// system's abstract socket space: it leaves no file behind and ends with the process,
    /// however it ends.
    bool Take(const std::string& path);
    void Release();

private:
    int fd_ = -1;
};

}  // namespace rr
