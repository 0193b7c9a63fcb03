#pragma once
// Naming and listing of fisheye sets: which files of a folder are offered as pictures, and
// how the second and third picture of a set follow from the first by the camera's numbering.
// File names are matched without regard to case (as the cameras' own file systems do) and
// opened by their real names on disk.

#include <array>
#include <string>
#include <vector>

// LowerCased, IsTifName and ResolveOnDisk: how names are matched, for every reader of files.
#include "core/formats/file_names.h"

namespace rr {

/// The three pictures of a set in automatic naming: picture 1 is `picture1`; pictures 2 and 3
/// take the number n formed by the four characters (UTF-8 characters, not bytes) before the
/// last four (a sign and decimal
/// digits, rounded; 0 when they do not begin with a number) plus 1 and 2, written with at
/// least four digits, between the path without its last 8 characters and its last 4.
/// img_0041.jpg gives img_0042.jpg and img_0043.jpg; img_9999.jpg gives img_10000.jpg and
/// img_10001.jpg. Pure text: the files need not exist.
std::array<std::string, 3> SetPictureNames(const std::string& picture1);

/// The text without the spaces at its two ends (names typed or picked in the dialogs).
std::string TrimmedSpaces(const std::string& text);

/// One listed picture: the name as shown (lower-cased) and the file's real name in the folder.
struct ListedPicture {
    std::string shown;
    std::string real;
};

/// The picture files of `dir`: every "*.jpg" then every "*.tif" file (extensions matched
/// without regard to case), sorted by the shown, lower-cased name. With `fisheyeRule` only
/// names whose part before the first "." is longer than 4 (UTF-8) characters and ends in a digit are
/// listed (the fisheye set list); without it every such picture is listed (the logo list).
/// An unreadable or missing folder gives an empty list.
std::vector<ListedPicture> ListPictureFiles(const std::string& dir, bool fisheyeRule);

/// A set found in a folder: the real paths of its three pictures, or, when picture 2 or 3
/// does not exist, the name of the missing one.
struct FolderSet {
    std::array<std::string, 3> pictures;
    std::string missing;  ///< empty when all three exist
};

/// Groups a folder into sets: each listed fisheye picture that no earlier set has used starts a
/// set named by SetPictureNames; the pictures it names are then used. The pictures are taken
/// by the number that ends the name's part before the first "." (by value, so img_9998,
/// img_9999, img_10000 are one set), names with the same text before it in list order.
std::vector<FolderSet> FindSetsInFolder(const std::string& dir);

}  // namespace rr
