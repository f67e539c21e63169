// A fresh folder for one test, removed with everything in it afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// Owns the folder: its lifetime is the object's. When creation fails, path() is empty.
class tempfolder {
public:
    tempfolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxtest.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~tempfolder() {
        // Passing an error code keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    tempfolder(const tempfolder&) = delete;
    tempfolder& operator=(const tempfolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
