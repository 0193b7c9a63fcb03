#pragma once
// Names of files as the program matches them: UTF-8 text lower-cased for comparing, endings
// compared without regard to case, a name found on disk whatever the case of its letters
// (as the cameras' own file systems match names), and folder names with exactly one trailing
// separator.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace rr {

/// Lower-case copy of a UTF-8 text (letters beyond ASCII too: "ÄBC" gives "äbc"); bytes that
/// are not well-formed UTF-8 are kept as they are.
std::string LowerCased(const std::string& text);

/// Byte offsets where the characters of a UTF-8 text start, and the text's length at the end.
/// A byte that does not begin a well-formed sequence counts as one character.
std::vector<size_t> CharacterStarts(const std::string& text);

/// True when `name` ends in `ending` (lower case ASCII) compared without regard to case.
bool EndsWithNoCase(const std::string& name, const char* ending);

/// True when the name's last four characters, lower-cased, are ".tif" (read by the TIFF
/// reader; every other name is read as JPEG; ".tiff" is not ".tif").
bool IsTifName(const std::string& name);

/// True when `path` names a regular file (links followed); false for anything else and for a
/// path that cannot be examined.
bool IsRegularFile(const std::filesystem::path& path);

/// The name on disk of the file `path` names, matching the file name part without regard
/// to case when no file of exactly that name exists (img_0042.jpg finds IMG_0042.JPG). Returns
/// false, leaving `real` unchanged, when no regular file matches.
bool ResolveOnDisk(const std::string& path, std::string& real);

/// `dir` with its trailing "/" removed and exactly one "/" appended ("/" stays "/", "" gives
/// "/"). Only "/" separates folders here: a "\" is part of a name and stays.
std::string WithOneTrailingSeparator(std::string dir);

/// Appends code point `c` to `out` as UTF-8 (one to four bytes).
void AppendUtf8(char32_t c, std::string& out);

}  // namespace rr
