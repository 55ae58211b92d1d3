#pragma once

// The files a fit job makes, kept where they cannot hurt anyone's: a folder
// of the job's own (mode 0700) beside the output, on the same file system so
// that a finished file moves onto its final name in one rename. Every name
// the job uses is registered; removing the job removes those and the folder,
// and never a file the job did not make.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::fit {

class JobFolder {
public:
    // A new folder ".<output name>.fit-XXXXXX" in the output's folder.
    [[nodiscard]] static std::optional<JobFolder> Create(const std::filesystem::path& output,
                                                         std::string& error);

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
    explicit JobFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    [[nodiscard]] bool IsRegistered(const std::string& file) const;

    std::filesystem::path folder_;
    std::vector<std::string> names_;
};

// Whether two paths name the same file (also through links), by device and inode.
[[nodiscard]] bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace quillmere::fit
