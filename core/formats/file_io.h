#pragma once
// Whole-file reading and safe replacing of output files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rr {

/// Reads a whole file into `bytes`; false (bytes emptied) when it cannot be read.
bool ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes);

/// A whole file held read-only in memory (mapped where possible, read otherwise).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    /// False when the file cannot be opened or read.
    bool Open(const std::string& fileName);
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<uint8_t> copy_;
};

/// Writes `size` bytes as the complete new contents of `fileName`: they go to an unnamed
/// temporary file in its folder (a named one, "<name>.tmpXXXXXX", where the system has no
/// unnamed files), which is flushed, named and renamed over the target, so a failed write never
/// destroys an existing file and a killed write leaves nothing behind. A symbolic link is
/// followed: the file it points to is replaced, the link stays. The file keeps the mode of the
/// file it replaces. Returns false (and removes the temporary file) on any failure; `error`,
/// when given, then receives the reason.
bool WriteFileReplacing(const std::string& fileName, const void* data, size_t size, std::string* error = nullptr);

/// Same, for data in several pieces written one after the other.
struct ByteSpan {
    const void* data;
    size_t size;
};
bool WriteFileReplacing(const std::string& fileName, const std::vector<ByteSpan>& pieces, std::string* error = nullptr);

}  // namespace rr
