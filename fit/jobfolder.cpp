/*
 * Keeps a private work folder next to an output file and cleans it up again. Create makes a hidden
 * folder with mkdtemp and holds an exclusive flock on a "lock" file inside it for as long as the
 * object lives. Callers register names with File (a trailing '*' registers a prefix), write their
 * files there, and Publish moves a finished file onto its target. Remove unlinks only registered
 * files, then removes the folder and releases the lock; it runs from the destructor and from move
 * assignment. RemoveDeadFolders clears earlier jobs' folders with the same prefix whose lock is
 * free, or which have no lock and have been untouched for a minute.
 */
#include "jobfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillmere::fit {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

// mkdtemp fills in exactly these six X's. RemoveDeadFolders relies on the same length to recognise
// a folder's name.
constexpr std::string_view kFolderSuffix = "XXXXXX";
constexpr std::string_view kLockName = "lock";
// A folder without a lock is a dead job's only once it has been left alone this long.
constexpr std::time_t kUnlockedAgeSeconds = 60;

// A name ending in '*' matches by prefix: "seg*" matches "seg" and "seg12". A bare "*" matches
// every file.
bool Matches(const std::vector<std::string>& names, const std::string& file) {
    for (const std::string& name : names) {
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

// An unreadable folder gives an empty list, so callers just skip it.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(directory);
    return names;
}

// Whether the folder is a dead job's: its lock can be taken, or it has none
// and has not been touched for a while.
bool IsDead(const std::filesystem::path& folder, const struct stat& status) {
    // O_NOFOLLOW makes a symlink named "lock" fail with ELOOP rather than ENOENT, so such a folder
    // is never judged dead.
    const int fd = ::open((folder / std::string(kLockName)).c_str(),
                          O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing lock counts, and only after 60 s without change. That covers a live job
        // between mkdtemp and the lock's creation in Create.
        return errno == ENOENT && status.st_mtime + kUnlockedAgeSeconds < std::time(nullptr);
    }
    // A flock is released when its holder's descriptor closes, including when the holder's process
    // ends, so a lock we can take means no job holds it.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // and with it the lock just taken
    return free;
}

} // namespace

// The same device and inode. It is false when either path cannot be stat'ed, for example a target
// that does not exist yet. stat follows symlinks, so a link to the source counts as the source.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string JobFolder::FolderPrefix(const std::filesystem::path& output) {
    // ".", the name, ".fit-" and six letters: within NAME_MAX (255 bytes),
    // the name cut short on a character's first byte where it must be.
    constexpr std::size_t kRoom = 255 - 1 - 5 - kFolderSuffix.size();
    std::string name = output.filename().string();
    if (name.size() > kRoom) {
        std::size_t cut = kRoom;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a UTF-8 sequence
        }
        name.resize(cut);
    }
    return "." + name + ".fit-";
}

std::vector<std::filesystem::path>
JobFolder::RemoveDeadFolders(const std::filesystem::path& output,
                             const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> removed;
    const std::filesystem::path parent =
        output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    const std::string prefix = FolderPrefix(output);
    std::vector<std::string> ours = names;
    // The lock file is added to the names, since every folder has one, so that rmdir can succeed.
    ours.emplace_back(kLockName);
    for (const std::string& entry : Entries(parent)) {
        // The entry must be exactly the prefix plus six characters.
        if (entry.size() != prefix.size() + kFolderSuffix.size() || entry.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::filesystem::path folder = parent / entry;
        struct stat status {};
        // lstat, so a symlink to a directory is passed over. Only directories owned by the
        // effective user are touched.
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid() || !IsDead(folder, status)) {
            continue;
        }
        for (const std::string& file : Entries(folder)) {
            if (Matches(ours, file)) {
                ::unlink((folder / file).c_str());
            }
        }
        // Files matching none of the names stay, so rmdir fails and the folder is neither removed
        // nor reported.
        if (::rmdir(folder.c_str()) == 0) {
            removed.push_back(folder);
        }
    }
    return removed;
}

std::optional<JobFolder> JobFolder::Create(const std::filesystem::path& output, std::string& error,
                                           int& errorNumber) {
    const std::filesystem::path parent =
        output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    std::string pattern = (parent / (FolderPrefix(output) + std::string(kFolderSuffix))).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        errorNumber = errno;
        error = "cannot make a work folder in " + parent.string() + ": " + Reason(errorNumber);
        return std::nullopt;
    }
    const std::filesystem::path lockPath = std::filesystem::path(pattern) / std::string(kLockName);
    // O_EXCL in a folder just made. The lock is taken before the object exists, so
    // RemoveDeadFolders elsewhere sees it held.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        errorNumber = errno;
        error = "cannot make a work folder in " + parent.string() + ": " + Reason(errorNumber);
        // The lock file is unlinked before the folder is removed, so that rmdir finds the folder
        // empty.
        if (lock >= 0) {
            ::close(lock);
            ::unlink(lockPath.c_str());
        }
        ::rmdir(pattern.c_str());
        return std::nullopt;
    }
    JobFolder folder(pattern, lock);
    // Registering the lock's name lets Remove unlink it with the job's other files.
    static_cast<void>(folder.File(kLockName));
    return folder;
}

JobFolder::JobFolder(JobFolder&& other) noexcept
    : folder_(std::move(other.folder_)), names_(std::move(other.names_)),
      lock_(std::exchange(other.lock_, -1)) {
    // Clearing the source's folder makes its destructor return early; its lock is already -1.
    other.folder_.clear();
    other.names_.clear();
}

JobFolder& JobFolder::operator=(JobFolder&& other) noexcept {
    if (this != &other) {
        // The folder held here is cleaned up and its lock released before another is taken over.
        Remove();
        folder_ = std::move(other.folder_);
        names_ = std::move(other.names_);
        lock_ = std::exchange(other.lock_, -1);
        other.folder_.clear();
        other.names_.clear();
    }
    return *this;
}

JobFolder::~JobFolder() {
    Remove();
}

// The name is registered as given, '*' included, and the returned path drops the star: "seg*"
// gives folder/seg, while any file beginning with "seg" is later removed.
std::filesystem::path JobFolder::File(std::string_view name) {
    names_.emplace_back(name);
    std::string_view plain = name;
    if (!plain.empty() && plain.back() == '*') {
        plain.remove_suffix(1);
    }
    return folder_ / std::string(plain);
}

bool JobFolder::IsRegistered(const std::string& file) const {
    return Matches(names_, file);
}

bool JobFolder::Publish(std::string_view name, const std::filesystem::path& target, bool replace,
                        const std::filesystem::path& keep, std::string& error) {
    const std::filesystem::path from = folder_ / std::string(name);
    // `keep` is the source: a target that is the same inode, even through a link, is refused.
    if (SameFile(target, keep)) {
        error = target.string() + " is the source file itself: it is never written over";
        return false;
    }
    struct stat existing {};
    // A missing target is fine; an existing directory, symlink or device is refused.
    if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error = target.string() + " is not a regular file: it is never replaced";
        return false;
    }
    if (replace) {
        // rename replaces an existing regular file in one step.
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
        error = target.string() + " exists";
        return false;
    }
    // EINVAL or ENOSYS mean that the file system or kernel does not support RENAME_NOREPLACE; any
    // other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        error = "cannot move the finished file onto " + target.string() + ": " + Reason(errno);
        return false;
    }
    // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.c_str(), target.c_str()) != 0) {
        error = errno == EEXIST ? target.string() + " exists"
                                : "cannot move the finished file onto " + target.string() + ": " +
                                      Reason(errno);
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

std::vector<std::filesystem::path> JobFolder::Existing() const {
    std::vector<std::filesystem::path> files;
    // Empty for a moved-from or already removed object. Every entry is listed, registered or not.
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
    // A cleared folder makes a second call, or a call on a moved-from object, do nothing.
    if (folder_.empty()) {
        return;
    }
    for (const std::filesystem::path& file : Existing()) {
        if (IsRegistered(file.filename().string())) {
            ::unlink(file.c_str());
        }
    }
    ::rmdir(folder_.c_str()); // fails, and keeps the folder, when a stranger's file is in it
    // The lock is released only after the folder's files are gone.
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
    folder_.clear();
    names_.clear();
}

} // namespace quillmere::fit
