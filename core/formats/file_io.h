#pragma once
// Whole-file reading and safe replacing of output files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rr {

/// Opens `fileName` for reading only when it is a regular file (links followed), so that a
/// FIFO, a device or a folder is refused without being opened and the open itself never
/// waits. Returns the descriptor (close-on-exec, blocking reads) and its length in `size`, or
/// -1 with `reason` set: "no such file", "not a regular file" or "cannot be read: <cause>".
int OpenRegularFile(const std::string& fileName, uint64_t& size, std::string* reason = nullptr);

/// Reads a whole regular file into `bytes`; false (bytes emptied) when it cannot be read, is
/// not a regular file, is longer than `maxSize` (checked before anything is allocated) or there
/// is not enough memory for it. `reason`, when given, then says which.
bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes, size_t maxSize = SIZE_MAX,
                   std::string* reason = nullptr);

/// The reason ReadWholeFile and MappedFile give when the memory for a file's bytes is lacking.
inline constexpr const char kNotEnoughMemory[] = "not enough memory";

/// A whole file held read-only in memory (mapped where possible, read otherwise).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    /// False when the file is not a regular file, cannot be opened or read, or there is no
    /// room for it; Reason() then says which (see OpenRegularFile, kNotEnoughMemory).
    bool Open(const std::string& fileName);
    const std::string& Reason() const { return reason_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<uint8_t> copy_;
    std::string reason_;
};

/// Writes `size` bytes as the complete new contents of `fileName`: they go to an unnamed
/// temporary file in its folder (a named one where the system has no unnamed files), which is
/// flushed, named "<name cut to 100 bytes>.<hash>.tmp<pid>_<n>" and renamed over the target,
/// so a failed write never destroys an existing file and a killed write leaves nothing behind
/// but, at worst, that name, which the next write of the same output removes. A symbolic link
/// is followed: the file it points to is replaced, the link stays. An existing target that is
/// not a regular file (a device, a FIFO, a folder) is refused ("not a regular file"). The file
/// keeps the mode of the file it replaces. Returns false (and removes the temporary file) on
/// any failure; `error`, when given, then receives the reason.
bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size, std::string* error = nullptr);

/// Same, for data in several pieces written one after the other.
struct ByteSpan {
    const void* data;
    size_t size;
};
bool WriteFileReplacing(const std::string& fileName, const std::vector<ByteSpan>& pieces, std::string* error = nullptr);

/// The name WriteFileReplacing gives its temporary file for `target` (a path, links already
/// followed) in process `pid`, at attempt `n`: in the target's folder, at most 130 bytes long.
std::string TemporaryName(const std::string& target, long pid, int n);

/// Why `output` may not be written by a command that reads `inputs`, or empty when it may: an
/// output that exists (links followed) must be a regular file ("not a regular file"), and it
/// may not be one of the inputs, compared by device and inode so that any name of the same
/// file counts ("is one of the inputs"). Inputs that do not exist are ignored.
std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace rr
