#pragma once
// The folder a publish makes, and how it takes the place of an older one: everything is
// written into a new folder beside the target, and only when all of it is on disk does that
// folder take the target's name. A folder is only ever replaced when it is empty, or when an
// earlier publish made it and it holds nothing else: the marker file lists every file publish
// wrote, and a folder holding anything more (a person's own page, the panorama itself) is
// refused like any other folder, so a publish never deletes a person's own files.

#include <string>
#include <vector>

namespace rr {

/// The marker file publish leaves in every folder it makes: its first line, then the path of
/// every file publish wrote there (relative, '/' between folders), one a line, the marker's
/// own name among them.
inline constexpr char kPublishMarkerName[] = "reriradi-publish.txt";
inline constexpr char kPublishMarkerLine[] =
    "Reriradi web folder: made by publish; publishing again to this folder replaces all of it.";

/// The marker's text for the files `written` (relative paths; the marker's name is added).
std::string PublishMarkerText(std::vector<std::string> written);

/// What is at the place a publish would write.
enum class PublishTarget {
    Missing,    ///< nothing: the folder is made (with missing parents)
    Empty,      ///< an empty folder: it is replaced
    Published,  ///< a folder with the marker, holding only what it lists: replaced as a whole
    Foreign,    ///< a folder that publish did not make, or holding more than it wrote: refused
    NotFolder,  ///< a file or something else that is not a folder: refused
};

/// Looks at `folder` (a symbolic link is followed to the folder it names). For Foreign and
/// NotFolder `reason` says why it is refused; `real` receives the folder's real name (the
/// link's target for a link) — the place that is written.
PublishTarget InspectPublishTarget(const std::string& folder, std::string& real, std::string& reason);

/// A new folder beside the target, where a publish writes everything first. Removed with its
/// contents by the destructor unless it took the target's place.
class StagingFolder {
public:
    StagingFolder() = default;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    /// Makes the folder beside `target` (a hidden name in the same parent folder, made when
    /// missing); false with `reason` when it cannot be made.
    bool Create(const std::string& target, std::string& reason);
    const std::string& Path() const { return path_; }

    /// Puts this folder in the target's place: every file written so far is flushed to the
    /// disk, then the two names are exchanged in one step where the file system can (else
    /// the old folder is moved aside first), and the old folder is removed. The target is
    /// checked once more (InspectPublishTarget) just before: a target that turned Foreign or
    /// NotFolder meanwhile is refused. False with `reason` when the target was left as it was.
    bool TakePlaceOf(const std::string& target, std::string& reason);

private:
    std::string path_;
};

}  // namespace rr
