#include "helper_process.h"

#include <cerrno>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace vrel::test {

std::string acquire_line(std::string const& token, std::vector<std::uint32_t> const& owned) {
    std::string line = "{\"operation\":\"acquire\",\"token\":\"" + token + "\",\"owned_processes\":[";
    for (std::size_t i = 0; i < owned.size(); ++i)
        line += (i ? "," : "") + std::to_string(owned[i]);
    return line + "]}";
}

std::string release_line(std::string const& token) {
    return "{\"operation\":\"release\",\"token\":\"" + token + "\"}";
}

namespace {

std::vector<std::string> helper_arguments(std::vector<std::string> arguments, std::uint32_t parent_pid,
                                          std::filesystem::path const& journal_directory) {
    for (auto const& argument : {std::string(VREL_QUIVRA_BINARY), std::string("--workshop-audio-helper"),
                                 std::to_string(parent_pid), std::string("--journal-directory"),
                                 journal_directory.string()})
        arguments.push_back(argument);
    return arguments;
}

} // namespace

HelperProcess::HelperProcess(std::uint32_t parent_pid, std::filesystem::path const& journal_directory,
                             std::vector<std::string> environment, std::filesystem::path const& log,
                             std::vector<std::string> wrapper)
    : m_journal_directory(journal_directory), m_child(ChildProcess::spawn({
          .arguments = helper_arguments(std::move(wrapper), parent_pid, journal_directory),
          .environment_overrides = std::move(environment),
          .output_file = log.string(),
          .pipe_stdin = true,
          .pipe_stdout = true,
      })) {}

void HelperProcess::send(std::string const& line) {
    std::string text = line + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        auto got = ::write(m_child.stdin_fd(), text.data() + written, text.size() - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        written += static_cast<std::size_t>(got);
    }
}

std::optional<std::string> HelperProcess::read_line(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (auto end = m_buffer.find('\n'); end != std::string::npos) {
            auto line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd watch{m_child.stdout_fd(), POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        auto got = ::read(m_child.stdout_fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> HelperProcess::request(std::string const& line, std::chrono::milliseconds limit) {
    send(line);
    return read_line(limit);
}

std::vector<std::filesystem::path> journal_files(std::filesystem::path const& directory) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(directory, error)) {
        auto name = entry.path().filename().string();
        if (name.starts_with("active-") && name.ends_with(".json"))
            found.push_back(entry.path());
    }
    return found;
}

} // namespace vrel::test
