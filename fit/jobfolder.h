#pragma once

// The files a fit job makes, kept where they cannot hurt anyone's: a folder
// of the job's own (mode 0700) beside the output, on the same file system so
// that a finished file moves onto its final name in one rename. Every name
// the job uses is registered; removing the job removes those and the folder,
// and never a file the job did not make.
//
// A job holds a lock (flock) on a file in its folder for as long as it runs,
// so that a later job into the same output can tell a living job's folder
// from one left by a job that was killed, and clear the dead one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

class JobFolder {
public:
    // A new, locked folder ".<output name>.fit-XXXXXX" in the output's
    // folder (the name shortened to keep within NAME_MAX). Nothing, with
    // `error` and `errorNumber` (errno) set, when it cannot be made.
    [[nodiscard]] static std::optional<JobFolder> Create(const std::filesystem::path& output,
                                                         std::string& error, int& errorNumber);

    // Removes the folders of dead jobs into `output`: those whose lock no
    // living job holds (or, made before locks, untouched for a minute). Only
    // files matching `names` (as File() takes them) are removed, and a
    // folder with anything else in it stays. Returns the folders removed.
    static std::vector<std::filesystem::path>
    RemoveDeadFolders(const std::filesystem::path& output, const std::vector<std::string>& names);

    // The start of every work folder's name for `output`.
    [[nodiscard]] static std::string FolderPrefix(const std::filesystem::path& output);

    JobFolder(JobFolder&& other) noexcept;
    JobFolder& operator=(JobFolder&& other) noexcept;
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;
    ~JobFolder(); // removes what is left

    [[nodiscard]] const std::filesystem::path& Path() const { return folder_; }

    // The path of `name` in the folder, registered for removal. A name that
    // ends in "*" registers every file beginning with the rest (pass logs,
    // whose suffixes the encoder chooses).
    [[nodiscard]] std::filesystem::path File(std::string_view name);

    // Moves the registered file `name` onto `target`; an existing target is
    // replaced only when `replace` is set, and never when it is another name
    // of `keep` (device and inode compared).
    bool Publish(std::string_view name, const std::filesystem::path& target, bool replace,
                 const std::filesystem::path& keep, std::string& error);

    // Removes every registered file and the folder; what is left over is
    // reported, not removed.
    void Remove();
    // The files of the job that still exist (for tests and for reporting).
    [[nodiscard]] std::vector<std::filesystem::path> Existing() const;

private:
    JobFolder(std::filesystem::path folder, int lock) : folder_(std::move(folder)), lock_(lock) {}
    [[nodiscard]] bool IsRegistered(const std::string& file) const;

    std::filesystem::path folder_;
    std::vector<std::string> names_;
    int lock_ = -1;
};

// Whether two paths name the same file (also through links), by device and inode.
[[nodiscard]] bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace quillmere::fit
