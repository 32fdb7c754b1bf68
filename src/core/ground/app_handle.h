#pragma once
// The application handle as the features see it: the seams down to the shell (Host), the URL
// reader (core/util/url_reader.h), the async runtime, the application-wide state, and one slot per
// managed state of a feature. One per desktop process, built by `setup` and alive until the
// process ends; every command task, handler and thread of the program gets a reference to it.
//
// The feature states' types belong to their features (Tabs and Workspace to core/tab, Sessions to
// core/vault, Audio to core/desktop_audio, UpdateService to core/update): they are only named here,
// so the ground includes no feature. A feature that reads a state includes that state's header.
// The assembly (core/app/app.h) builds the states, in the order core/ground/states.h gives, from
// what the command line and the folders gave (AppSettings), and defines the constructor and the
// destructor; nothing below it makes an App.

#include "core/ground/desktop_state.h"
#include "core/ground/host.h"
#include "core/ground/runtime.h"
#include "core/util/url_reader.h"

#include <memory>

namespace vrel {

struct AppSettings;
struct Tabs;
struct Workspace;
struct Sessions;
struct Audio;
struct UpdateService;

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
    // How every rule of the App reads page URLs and origins: the platform's reader, which the
    // AppSettings handed over. Any thread.
    UrlReader const& urls() const { return *m_urls; }
    Runtime& runtime() { return *m_runtime; }

    DesktopState& desktop() { return m_desktop; }
    Tabs& tabs() { return *m_tabs; }
    Workspace& workspace() { return *m_workspace; }
    Sessions& sessions() { return *m_sessions; }
    Audio& audio() { return *m_audio; }
    // How the update flows build their updater (core/update/updater.h).
    UpdateService& updates() { return *m_updates; }

private:
    Host m_host;
    // Never null while the App lives; outlives the runtime, whose tasks read URLs.
    std::shared_ptr<UrlReader const> m_urls;
    DesktopState m_desktop;
    // Built in this order, dropped in the reverse one; never null while the App lives.
    std::unique_ptr<Tabs> m_tabs;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<Sessions> m_sessions;
    std::unique_ptr<Audio> m_audio;
    std::unique_ptr<UpdateService> m_updates;
    // Declared last so it is destroyed first: no task outlives the states it uses.
    std::unique_ptr<Runtime> m_runtime;
};

} // namespace vrel
