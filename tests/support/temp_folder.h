/*
 * Gives each test its own folder under the system temporary directory, made with a unique name and
 * removed with its contents when the object ends. Helpers join a name onto the folder's path and
 * read or write through read_file and write_file, so a file that cannot be read reads as empty.
 */
#pragma once
// Test support: a private temporary folder for one test, removed with everything in it
// afterwards.

#include "files.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace vrel::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vrel-test-XXXXXX").string();
        // mkdtemp replaces the X's in pattern itself, so the path is taken from pattern only after
        // it succeeds.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::string file(std::string const& name) const { return (m_path / name).string(); }

    void write(std::string const& name, std::string const& content) const { write_file(m_path / name, content); }
    std::string read(std::string const& name) const { return read_file(m_path / name); }
    bool exists(std::string const& name) const {
        // symlink_status counts a link that points nowhere as present.
        return std::filesystem::exists(std::filesystem::symlink_status(m_path / name));
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (auto const& entry : std::filesystem::directory_iterator(m_path))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    std::filesystem::path m_path;
};

} // namespace vrel::test
