#include "jobfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::fit {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<JobFolder> JobFolder::Create(const std::filesystem::path& output,
                                           std::string& error) {
    const std::filesystem::path parent =
        output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    std::string pattern = (parent / ("." + output.filename().string() + ".fit-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a work folder in " + parent.string() + ": " + Reason(errno);
        return std::nullopt;
    }
    return JobFolder(pattern);
}

JobFolder::JobFolder(JobFolder&& other) noexcept
    : folder_(std::move(other.folder_)), names_(std::move(other.names_)) {
    other.folder_.clear();
    other.names_.clear();
}

JobFolder& JobFolder::operator=(JobFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        folder_ = std::move(other.folder_);
        names_ = std::move(other.names_);
        other.folder_.clear();
        other.names_.clear();
    }
    return *this;
}

JobFolder::~JobFolder() {
    Remove();
}

std::filesystem::path JobFolder::File(std::string_view name) {
    names_.emplace_back(name);
    std::string_view plain = name;
    if (!plain.empty() && plain.back() == '*') {
        plain.remove_suffix(1);
    }
    return folder_ / std::string(plain);
}

bool JobFolder::IsRegistered(const std::string& file) const {
    for (const std::string& name : names_) {
        if (!name.empty() && name.back() == '*') {
            if (file.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0) {
                return true;
            }
        } else if (file == name) {
            return true;
        }
    }
    return false;
}

bool JobFolder::Publish(std::string_view name, const std::filesystem::path& target, bool replace,
                        const std::filesystem::path& keep, std::string& error) {
    const std::filesystem::path from = folder_ / std::string(name);
    if (SameFile(target, keep)) {
        error = target.string() + " is the source file itself: it is never written over";
        return false;
    }
    if (replace) {
        if (::rename(from.c_str(), target.c_str()) != 0) {
            error = "cannot move the finished file onto " + target.string() + ": " + Reason(errno);
            return false;
        }
        return true;
    }
    // No replacing: a name that appeared meanwhile is kept.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        error = target.string() + " exists; give --force to replace it";
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = "cannot move the finished file onto " + target.string() + ": " + Reason(errno);
        return false;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.c_str(), target.c_str()) != 0) {
        error = errno == EEXIST ? target.string() + " exists; give --force to replace it"
                                : "cannot move the finished file onto " + target.string() + ": " +
                                      Reason(errno);
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::vector<std::filesystem::path> JobFolder::Existing() const {
    std::vector<std::filesystem::path> files;
    if (folder_.empty()) {
        return files;
    }
    DIR* directory = ::opendir(folder_.c_str());
    if (directory == nullptr) {
        return files;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string file = entry->d_name;
        if (file != "." && file != "..") {
            files.push_back(folder_ / file);
        }
    }
    ::closedir(directory);
    return files;
}

void JobFolder::Remove() {
    if (folder_.empty()) {
        return;
    }
    for (const std::filesystem::path& file : Existing()) {
        if (IsRegistered(file.filename().string())) {
            ::unlink(file.c_str());
        }
    }
    ::rmdir(folder_.c_str()); // fails, and keeps the folder, when a stranger's file is in it
    folder_.clear();
    names_.clear();
}

} // namespace quillmere::fit
