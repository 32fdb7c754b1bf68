#include "core/app/app.h"

#include "core/util/fatal.h"

namespace vrel {

App::App(Host host, AppSettings settings, std::unique_ptr<Runtime> runtime)
    : m_host(host), m_urls(std::move(settings.urls)), m_desktop(std::move(settings.diagnostic_dir)),
      m_tabs(std::make_unique<Tabs>()), m_workspace(std::make_unique<Workspace>()),
      m_sessions(std::make_unique<Sessions>()),
      m_audio(std::make_unique<Audio>(std::move(settings.audio_journal_directory), settings.process_id,
                                      std::move(settings.audio_helper_launcher))),
      m_updates(std::make_unique<UpdateService>()), m_runtime(std::move(runtime)) {
    check(m_urls != nullptr);
    check(m_runtime != nullptr);
}

// The runtime shuts down while it is still in place: a task that is running meanwhile may reach it
// again (a tab's creation arms its load watchdog), and finds it refusing new timers rather than
// gone. It is destroyed first of the members, the states after it.
App::~App() { m_runtime->shutdown(); }

} // namespace vrel
