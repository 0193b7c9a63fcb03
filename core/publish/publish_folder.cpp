#include "core/publish/publish_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "core/formats/file_io.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// The folder's absolute name without a trailing separator ("site/" and "./site" are "site").
fs::path Normalised(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(folder), ec);
    if (ec) p = fs::path(folder);
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// The files the marker lists, or false when `marker` is not a marker publish wrote.
bool ReadMarker(const fs::path& marker, std::set<std::string>& listed) {
    // Only a regular file of a marker's size is read (never a FIFO put in its place).
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(marker.string(), bytes, size_t(16) << 20)) return false;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!in || !std::getline(in, line) || line != kPublishMarkerLine) return false;
    while (std::getline(in, line))
        if (!line.empty()) listed.insert(line);
    return true;
}

// The first thing under `folder` that `listed` does not name (files by their paths, folders
// by being a parent of a listed file), or an empty text when there is none. Symbolic links
// are never followed: a link is a thing of its own, never listed.
std::string FirstUnlisted(const fs::path& folder, const std::set<std::string>& listed, std::string& reason) {
    std::set<std::string> parents;
    for (const std::string& file : listed)
        for (fs::path p = fs::path(file).parent_path(); !p.empty(); p = p.parent_path()) parents.insert(p.string());
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (st.type() == fs::file_type::regular && listed.count(relative)) continue;
        if (st.type() == fs::file_type::directory && parents.count(relative)) continue;
        return relative;
    }
    if (ec) reason = "cannot be read through (" + ec.message() + ")";
    return ec ? std::string("?") : std::string();
}

std::atomic<unsigned> g_stagingCounter{0};

}  // namespace

std::string PublishMarkerText(std::vector<std::string> written) {
    written.push_back(kPublishMarkerName);
    std::sort(written.begin(), written.end());
    std::string text = std::string(kPublishMarkerLine) + "\n";
    for (const std::string& file : written) text += file + "\n";
    return text;
}

PublishTarget InspectPublishTarget(const std::string& folder, std::string& real, std::string& reason) {
    fs::path p = Normalised(folder);
    real = p.string();
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        reason = "cannot be looked at (" + ec.message() + ")";
        return PublishTarget::NotFolder;
    }
    if (!fs::exists(st)) return PublishTarget::Missing;
    if (fs::is_symlink(st)) {
        const fs::path target = fs::canonical(p, ec);
        if (ec) {
            reason = "is a symbolic link to nothing that can be used (" + ec.message() + ")";
            return PublishTarget::NotFolder;
        }
        p = target;
        real = p.string();
        st = fs::status(p, ec);
    }
    if (!fs::is_directory(st)) {
        reason = "exists and is not a folder";
        return PublishTarget::NotFolder;
    }
    fs::directory_iterator first(p, ec);
    if (ec) {
        reason = "cannot be read (" + ec.message() + ")";
        return PublishTarget::Foreign;
    }
    if (first == fs::directory_iterator()) return PublishTarget::Empty;
    std::set<std::string> listed;
    if (!ReadMarker(p / kPublishMarkerName, listed)) {
        reason = "is a folder that publish did not make (no " + std::string(kPublishMarkerName) +
                 "); name a new or empty folder";
        return PublishTarget::Foreign;
    }
    const std::string extra = FirstUnlisted(p, listed, reason);
    if (!extra.empty()) {
        if (reason.empty())
            reason = "holds " + extra + ", which publish did not write; move it away or name another folder";
        return PublishTarget::Foreign;
    }
    return PublishTarget::Published;
}

StagingFolder::~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

bool StagingFolder::Create(const std::string& target, std::string& reason) {
    const fs::path t = Normalised(target);
    const fs::path parent = t.parent_path();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        reason = "its folder " + parent.string() + " cannot be made (" + ec.message() + ")";
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name += t.filename().string();
        name += ".publish-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(g_stagingCounter++);
        const fs::path candidate = parent / name;
        // Made with the usual permissions (the user's umask), so that a web server can read it.
        if (::mkdir(candidate.c_str(), 0777) == 0) {
            path_ = candidate.string();
            return true;
        }
        if (errno != EEXIST) {
            reason = "no new folder can be made beside it (" + SystemReason(errno) + ")";
            return false;
        }
    }
    reason = "no new folder can be made beside it";
    return false;
}

bool StagingFolder::TakePlaceOf(const std::string& target, std::string& reason) {
    if (path_.empty()) {
        reason = "nothing was written";
        return false;
    }
    std::string real;
    const PublishTarget state = InspectPublishTarget(target, real, reason);
    if (state == PublishTarget::Foreign || state == PublishTarget::NotFolder) return false;
    // Everything written is on the disk before any name changes.
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::syncfs(folder) != 0) {
        reason = "the new folder cannot be flushed to the disk (" + SystemReason(errno) + ")";
        if (folder >= 0) ::close(folder);
        return false;
    }
    ::close(folder);
    if (state == PublishTarget::Missing) {
        if (::rename(path_.c_str(), real.c_str()) != 0) {
            reason = "cannot be made (" + SystemReason(errno) + ")";
            return false;
        }
        path_.clear();
    } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) != 0) {
        // No exchange on this file system: the old folder moves aside first, and back when
        // the new one cannot take its name.
        if (errno != EINVAL && errno != ENOSYS) {
            reason = "cannot be replaced (" + SystemReason(errno) + ")";
            return false;
        }
        const fs::path aside = fs::path(path_).string() + "-old";
        if (::rename(real.c_str(), aside.c_str()) != 0) {
            reason = "cannot be replaced (" + SystemReason(errno) + ")";
            return false;
        }
        if (::rename(path_.c_str(), real.c_str()) != 0) {
            reason = "cannot be replaced (" + SystemReason(errno) + ")";
            ::rename(aside.c_str(), real.c_str());
            return false;
        }
        path_ = aside.string();
    }
    // path_ now names the old folder, or nothing.
    const int parent = ::open(fs::path(real).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
    path_.clear();
    return true;
}

}  // namespace rr
