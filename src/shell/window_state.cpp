#include "shell/window_state.h"
#include "core/util/write_all.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vrel::shell {

namespace {

using Json = nlohmann::json;

bool read_int(Json const& entry, char const* key, int& out) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer())
        return false;
    auto value = found->get<std::int64_t>();
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool read_bool(Json const& entry, char const* key, bool& out) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_boolean())
        return false;
    out = found->get<bool>();
    return true;
}

std::optional<WindowState> parse_entry(Json const& entry) {
    WindowState state;
    if (!entry.is_object() || !read_int(entry, "x", state.x) || !read_int(entry, "y", state.y) ||
        !read_int(entry, "width", state.width) || !read_int(entry, "height", state.height) ||
        !read_bool(entry, "maximized", state.maximized) || !read_bool(entry, "visible", state.visible) ||
        !read_bool(entry, "fullscreen", state.fullscreen))
        return std::nullopt;
    if (state.width <= 0 || state.height <= 0)
        return std::nullopt;
    return state;
}

bool intersects(WindowState const& state, Rectangle const& monitor) {
    auto width = state.width > 0 ? state.width : 1;
    auto height = state.height > 0 ? state.height : 1;
    return state.x < monitor.x + monitor.width && monitor.x < state.x + width && state.y < monitor.y + monitor.height &&
           monitor.y < state.y + height;
}

Result<void> system_failure(char const* what, std::filesystem::path const& path) {
    return fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}


class Fd {
public:
    explicit Fd(int fd) noexcept : m_fd(fd) {}
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const noexcept { return m_fd; }
    int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

Result<void> write_and_sync(std::filesystem::path const& path, std::string_view data) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return system_failure("open", path);
    if (int error = write_all(fd.get(), data))
        return fail(std::string("write: ") + std::strerror(error));
    if (::fsync(fd.get()) != 0)
        return system_failure("fsync", path);
    if (::close(fd.release()) != 0)
        return system_failure("close", path);
    return {};
}

} // namespace

WindowStates parse_window_states(std::string_view text) {
    auto document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    WindowStates states;
    if (!document.is_object())
        return states;
    for (auto const& [label, entry] : document.items())
        if (auto state = parse_entry(entry))
            states.emplace(label, *state);
    return states;
}

std::string serialize_window_states(WindowStates const& states) {
    Json document = Json::object();
    for (auto const& [label, state] : states)
        document[label] = Json{{"x", state.x},
                               {"y", state.y},
                               {"width", state.width},
                               {"height", state.height},
                               {"maximized", state.maximized},
                               {"visible", state.visible},
                               {"fullscreen", state.fullscreen}};
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

WindowStates read_window_states(std::filesystem::path const& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input)
        return {};
    std::ostringstream text;
    text << input.rdbuf();
    return parse_window_states(text.str());
}

Result<void> write_window_states(std::filesystem::path const& file, WindowStates const& states) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return fail("create " + file.parent_path().string() + ": " + error.message());
    auto temporary = file;
    temporary += ".tmp";
    if (auto written = write_and_sync(temporary, serialize_window_states(states)); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        auto failure = system_failure("rename", temporary);
        ::unlink(temporary.c_str());
        return failure;
    }
    // Make the rename itself durable.
    Fd folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return {};
}

WindowState place_on_monitors(WindowState state, std::vector<Rectangle> const& monitors) {
    if (monitors.empty())
        return state;
    for (auto const& monitor : monitors)
        if (intersects(state, monitor))
            return state;
    state.x = monitors.front().x;
    state.y = monitors.front().y;
    return state;
}

} // namespace vrel::shell
