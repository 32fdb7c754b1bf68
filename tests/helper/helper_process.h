#pragma once
// Test support: the production binary in its helper mode, fed request lines on its standard
// input, its response lines read back one by one from its standard output.

#include "child_process.h"
#include "files.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vrel::test {

inline constexpr char SUCCESS_LINE[] = "{\"error\":null}";
inline constexpr char ANOTHER_INSTANCE_LINE[] =
    "{\"error\":\"Outra instância do Vrel Quivra está anunciando. Aguarde a chamada terminar e tente novamente.\"}";

std::string acquire_line(std::string const& token, std::vector<std::uint32_t> const& owned = {});
std::string release_line(std::string const& token);
inline constexpr char RECOVER_LINE[] = "{\"operation\":\"recover\"}";

class HelperProcess {
public:
    // `wrapper` runs in front of the binary (strace, for one test).
    HelperProcess(std::uint32_t parent_pid, std::filesystem::path const& journal_directory,
                  std::vector<std::string> environment, std::filesystem::path const& log,
                  std::vector<std::string> wrapper = {});

    // Writes the line and its line feed, then reads one response line (without its line feed);
    // nothing when no line came within the limit or the output ended.
    std::optional<std::string> request(std::string const& line,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));
    void send(std::string const& line);
    std::optional<std::string> read_line(std::chrono::milliseconds limit);

    void close_input() { m_child.close_stdin(); }
    ChildProcess& child() { return m_child; }
    pid_t pid() const { return m_child.pid(); }
    std::filesystem::path const& journal_directory() const { return m_journal_directory; }

private:
    std::filesystem::path m_journal_directory;
    ChildProcess m_child;
    std::string m_buffer;
};

// The helper's journal files ("active-*.json") in the folder.
std::vector<std::filesystem::path> journal_files(std::filesystem::path const& directory);

} // namespace vrel::test
