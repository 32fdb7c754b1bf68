#pragma once
// The application handle: the seams down to the shell (Host), the managed states and the async
// runtime. One per desktop process, built by `setup` and alive until the process ends; every
// command task, handler and thread of the program gets a reference to it. The states are plain
// members, built in the order core/ground/states.h gives, each from what the command line and the
// folders gave (AppSettings).

#include "core/desktop_audio/audio.h"
#include "core/ground/desktop_state.h"
#include "core/ground/host.h"
#include "core/ground/runtime.h"
#include "core/vault/sessions.h"
#include "core/tab/tab_list.h"
#include "core/tab/workspace.h"
#include "core/update/updater.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace vrel {

// What the states are built from.
struct AppSettings {
    // Set only in a diagnostic run (see setup).
    std::optional<std::filesystem::path> diagnostic_dir;
    // Where the audio helper keeps its restore journals.
    std::filesystem::path audio_journal_directory;
    // The desktop's own process id, the first half of every audio call token.
    std::uint64_t process_id = 0;
    // Starts the audio helper; none in tests that never start one.
    std::shared_ptr<AudioHelperLauncher> audio_helper_launcher;
};

class App {
public:
    // What `host` refers to must outlive the App; `runtime` is started already.
    App(Host host, AppSettings settings, std::unique_ptr<Runtime> runtime);
    App(App const&) = delete;
    App& operator=(App const&) = delete;
    // Waits for the runtime's tasks first (tests only; see Runtime), then drops the states.
    ~App();

    Host& host() { return m_host; }
    // The four seams of the Host (core/ground/host.h).
    ViewHost& views() { return m_host.views; }
    WindowHost& window() { return m_host.window; }
    DialogHost& dialogs() { return m_host.dialogs; }
    SystemHost& system() { return m_host.system; }
    Runtime& runtime() { return *m_runtime; }

    DesktopState& desktop() { return m_desktop; }
    Tabs& tabs() { return m_tabs; }
    Workspace& workspace() { return m_workspace; }
    Sessions& sessions() { return m_sessions; }
    Audio& audio() { return m_audio; }
    // How the update flows build their updater (core/update/updater.h).
    UpdateService& updates() { return m_updates; }

private:
    Host m_host;
    DesktopState m_desktop;
    Tabs m_tabs;
    Workspace m_workspace;
    Sessions m_sessions;
    Audio m_audio;
    UpdateService m_updates;
    // Declared last so it is destroyed first: no task outlives the states it uses.
    std::unique_ptr<Runtime> m_runtime;
};

} // namespace vrel
