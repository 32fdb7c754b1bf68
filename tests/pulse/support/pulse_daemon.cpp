/*
 * Runs a private PulseAudio daemon for tests and drives it through pactl and pacat child
 * processes. The constructor lays out a temporary root with run and home folders, a startup script
 * and a client config. start() spawns the daemon with these and polls until pactl answers; stop()
 * and kill9() end it, and the destructor kills it and removes the root. Every pactl and pacat
 * child gets client_environment(), and stream queries parse a fresh pactl JSON listing on each
 * call.
 */
#include "pulse_daemon.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace vrel::test {

namespace {

using namespace std::chrono_literals;

// A few connections at a time: the server refuses some of two dozen that come at once.
constexpr std::size_t PLAYERS_AT_ONCE = 6;

// The daemon's whole startup script: a mono 8000 Hz null sink made the default, and the native
// protocol on a unix socket. start_player's pacat uses the same rate and channel count.
constexpr char CONFIGURATION[] = "load-module module-null-sink sink_name=vrel_test_sink rate=8000 channels=1\n"
                                 "load-module module-native-protocol-unix\n"
                                 "set-default-sink vrel_test_sink\n";

// Checks the condition before it looks at the clock, so even a zero limit evaluates it once. It
// returns true as soon as the condition holds, and false once the deadline has passed. An
// exception thrown by the condition leaves the loop at once.
template <typename Condition> bool poll_until(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

PulseDaemon::PulseDaemon() {
    // mkdtemp writes the unique name over the XXXXXX in place, which is why pattern's own buffer
    // is passed and then kept as the root.
    std::string pattern = (std::filesystem::temp_directory_path() / "vrel-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp");
    m_root = pattern;
    std::filesystem::create_directory(runtime_folder());
    std::filesystem::create_directory(home());
    ::chmod(runtime_folder().c_str(), 0700);
    std::ofstream(m_root / "default.pa") << CONFIGURATION;
    std::ofstream(m_root / "client.conf") << "autospawn = no\n";
}

PulseDaemon::~PulseDaemon() {
    m_daemon.kill_and_reap();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

// Entries with '=' set a variable. A bare name is cleared, as adopt_environment shows, so a
// server, paths or session bus inherited from the user's environment cannot lead the client
// elsewhere.
std::vector<std::string> PulseDaemon::client_environment() const {
    return {
        "XDG_RUNTIME_DIR=" + runtime_folder().string(),
        "HOME=" + home().string(),
        "XDG_CONFIG_HOME=" + (home() / ".config").string(),
        "PULSE_CLIENTCONFIG=" + (m_root / "client.conf").string(),
        "PULSE_SERVER",
        "PULSE_RUNTIME_PATH",
        "PULSE_STATE_PATH",
        "DBUS_SESSION_BUS_ADDRESS",
    };
}

void PulseDaemon::adopt_environment() const {
    for (auto const& entry : client_environment()) {
        auto equals = entry.find('=');
        if (equals == std::string::npos)
            ::unsetenv(entry.c_str());
        else
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

void PulseDaemon::start() {
    m_daemon = ChildProcess::spawn({
        .arguments = {"pulseaudio", "--daemonize=no", "-n", "--file=" + (m_root / "default.pa").string(),
                      "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
                      "--system=no", "--high-priority=no", "--realtime=no"},
        .environment_overrides = client_environment(),
        .output_file = (m_root / "daemon.log").string(),
    });
    // Throwing from inside the condition makes a daemon that dies at startup fail at once, instead
    // of after the full 20 s. Readiness means that pactl info prints "Server Name".
    bool answered = poll_until(
        [&] {
            if (!m_daemon.running())
                throw std::runtime_error("pulseaudio ended at start; see " + (m_root / "daemon.log").string());
            return pactl({"info"}).find("Server Name") != std::string::npos;
        },
        20s);
    if (!answered)
        throw std::runtime_error("pulseaudio did not answer");
}

void PulseDaemon::stop() {
    m_daemon.signal(SIGTERM);
    // wait_for gives nothing when the 10 s run out, and only then is the daemon killed.
    if (!m_daemon.wait_for(10s))
        m_daemon.kill_and_reap();
    // Leaves m_daemon empty, so that the destructor and later calls no longer refer to the reaped
    // process.
    m_daemon = ChildProcess();
    // The socket stays behind when the daemon is killed; a stale one must not look alive.
    std::error_code ignored;
    std::filesystem::remove(runtime_folder() / "pulse" / "native", ignored);
}

void PulseDaemon::kill9() {
    m_daemon.kill_and_reap();
    m_daemon = ChildProcess();
}

ChildProcess PulseDaemon::start_player(std::optional<std::uint32_t> process_id) const {
    std::vector<std::string> arguments = {"pacat", "--playback", "--raw", "--rate=8000", "--channels=1",
                                          "--format=s16le", "--latency-msec=250"};
    if (process_id)
        arguments.push_back("--property=application.process.id=" + std::to_string(*process_id));
    // pacat plays /dev/zero, so the stream never runs out and stays listed until the player is
    // ended.
    arguments.push_back("/dev/zero");
    return ChildProcess::spawn({.arguments = arguments, .environment_overrides = client_environment()});
}

std::vector<ChildProcess> PulseDaemon::play_all(std::vector<std::optional<std::uint32_t>> const& process_ids) const {
    std::vector<ChildProcess> players;
    // Players start in groups of PLAYERS_AT_ONCE: 14 ids give the groups [0,6), [6,12) and
    // [12,14). Each group must be fully listed before the next one starts.
    for (std::size_t first = 0; first < process_ids.size(); first += PLAYERS_AT_ONCE) {
        std::size_t end = std::min(first + PLAYERS_AT_ONCE, process_ids.size());
        for (std::size_t i = first; i < end; ++i)
            players.push_back(start_player(process_ids[i]));
        bool listed = poll_until(
            [&] {
                std::set<std::string> named;
                for (auto const& input : sink_inputs())
                    if (input["properties"].contains("application.process.id"))
                        named.insert(input["properties"]["application.process.id"].get<std::string>());
                bool all = true;
                for (std::size_t i = first; i < end; ++i) {
                    // players[i] lines up with process_ids[i] because there is one push per id, in
                    // order, and any restart replaces its player in place. Without a given id, the
                    // player's own pid is the value expected in application.process.id.
                    auto id = process_ids[i].value_or(static_cast<std::uint32_t>(players[i].pid()));
                    if (named.contains(std::to_string(id)))
                        continue;
                    all = false;
                    // A player that ended before its stream showed is spawned again. On the next
                    // poll its new pid is the one looked for when no id was given.
                    if (!players[i].running())
                        players[i] = start_player(process_ids[i]);
                }
                return all;
            },
            20s);
        if (!listed)
            throw std::runtime_error("a player's stream did not come up; see " + (m_root / "daemon.log").string());
    }
    return players;
}

ChildProcess PulseDaemon::play(std::optional<std::uint32_t> process_id) const {
    return std::move(play_all({process_id}).front());
}

// The loopback's playback stream is a sink input with no application process behind it.
void PulseDaemon::add_plumbing_stream() const {
    pactl({"load-module", "module-null-sink", "sink_name=vrel_test_other"});
    pactl({"load-module", "module-loopback", "source=vrel_test_sink.monitor", "sink=vrel_test_other"});
}

std::string PulseDaemon::pactl(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "pactl");
    return run_and_capture(arguments, client_environment());
}

nlohmann::json PulseDaemon::sink_inputs() const {
    auto text = pactl({"--format=json", "list", "sink-inputs"});
    // Parsing without exceptions gives a discarded value on bad text, which is not an array. So a
    // failed pactl run reads as no streams at all.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_array() ? parsed : nlohmann::json::array();
}

std::optional<std::uint32_t> PulseDaemon::index_of_process(std::uint32_t process_id) const {
    for (auto const& input : sink_inputs()) {
        auto const& properties = input["properties"];
        if (properties.contains("application.process.id") &&
            properties["application.process.id"] == std::to_string(process_id))
            return input["index"].get<std::uint32_t>();
    }
    return std::nullopt;
}

std::optional<bool> PulseDaemon::muted(std::uint32_t index) const {
    for (auto const& input : sink_inputs())
        if (input["index"] == index)
            return input["mute"].get<bool>();
    return std::nullopt;
}

void PulseDaemon::set_muted(std::uint32_t index, bool muted) const {
    pactl({"set-sink-input-mute", std::to_string(index), muted ? "1" : "0"});
}

bool PulseDaemon::wait_for_sink_inputs(std::size_t count) const {
    return poll_until([&] { return sink_inputs().size() >= count; }, 20s);
}

std::optional<std::uint32_t> PulseDaemon::wait_for_process(std::uint32_t process_id) const {
    std::optional<std::uint32_t> index;
    // The assignment keeps the last lookup. On timeout, that last lookup found nothing, so nullopt
    // is returned.
    poll_until([&] { return (index = index_of_process(process_id)).has_value(); }, 20s);
    return index;
}

} // namespace vrel::test
