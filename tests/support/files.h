#pragma once
// Test support: whole files as bytes in a string.

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

namespace vrel::test {

// The whole content of a file (empty when it cannot be read). A read that fails after the file
// was opened throws out of the stream buffer: a /proc file of a process that ended in between
// answers ESRCH. That counts as a file that cannot be read.
inline std::string read_file(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    try {
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (std::ios_base::failure const&) {
        return {};
    }
}

// Replaces the file's content with `bytes`; the folder must exist.
inline void write_file(std::filesystem::path const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace vrel::test
