#pragma once
// Test support: whole files as bytes in a string.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vrel::test {

// The whole content of a file (empty when it cannot be read).
inline std::string read_file(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content with `bytes`; the folder must exist.
inline void write_file(std::filesystem::path const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace vrel::test
