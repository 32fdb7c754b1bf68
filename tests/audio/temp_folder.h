/*
 * Gives each test its own temporary folder, created by mkdtemp and removed with all its contents
 * when the object is destroyed. It also offers small helpers that write, read, check and list
 * entries by name inside that folder. Copying is deleted so that only one object ever removes the
 * folder.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace vrel::audio::testing_support {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, which is why a writable buffer is passed,
        // and it creates the folder readable by its owner only.
        std::string pattern = (std::filesystem::temp_directory_path() / "vrel-audio-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempFolder() {
        // Removal errors are swallowed, because a destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::string path() const { return m_path.string(); }
    std::string file(std::string const& name) const { return (m_path / name).string(); }

    void write(std::string const& name, std::string const& content) const {
        std::ofstream out(m_path / name, std::ios::binary);
        out << content;
    }
    std::string read(std::string const& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // This uses symlink_status, so a dangling link or a FIFO counts as present.
    bool exists(std::string const& name) const { return std::filesystem::exists(std::filesystem::symlink_status(m_path / name)); }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (auto const& entry : std::filesystem::directory_iterator(m_path))
            all.push_back(entry.path().filename().string());
        // Entries are sorted so that comparisons against expected vectors do not depend on
        // directory order.
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    std::filesystem::path m_path;
};

} // namespace vrel::audio::testing_support
