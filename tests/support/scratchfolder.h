// Folders for tests to write into: a private temporary one that goes away
// with its owner, and named ones under the build tree that stay for a look
// after a failure.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace qxtest {

// A new, empty folder under the temporary folder (TMPDIR), removed with
// everything in it when the object goes. path() is empty if none could be made.
class scratchfolder {
public:
    explicit scratchfolder(const std::string& prefix = "qxtest");
    ~scratchfolder();
    scratchfolder(const scratchfolder&) = delete;
    scratchfolder& operator=(const scratchfolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// dir made fresh and empty, even when a test before took away its own rights.
std::filesystem::path freshfolder(const std::filesystem::path& dir);

// The names of what folder holds, sorted; "." and ".." are not among them.
std::vector<std::string> namesin(const std::filesystem::path& folder);

// The fresh folder <build>/tests/<area>/scratch/<name>.
std::filesystem::path buildscratch(const std::string& area, const std::string& name);

}  // namespace qxtest
