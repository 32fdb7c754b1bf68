#pragma once
// The tab web views' audio monitor: what the audio commands need to know of each tab's document
// and of the web engine's own processes, kept in the Audio state. The tab starts it; the view
// events reach it through its observer, which AppEvents registers.
//
// A tab's calls end as soon as its document goes away: every navigation start and every failure
// of one of its web engine processes raises the page's generation and releases the tab's calls.
// Those releases wait for the helper, so they run one after another on the blocking pool, in one
// task per view: releases asked for while it runs join it, so a helper that hangs holds one
// thread per view, not one per navigation. Their failures are shown in a message. The engine's
// process list is read when the monitor is installed and again at every navigation start and
// process failure; an acquire spares the list as last read (a WebKit process started since is one
// of this program's descendants, which the helper spares by itself).

#include "core/desktop_audio/audio.h"
#include "core/ground/view_observer.h"
#include "core/util/result.h"

#include <cstdint>
#include <string_view>

namespace vrel {

class App;

inline constexpr char AUDIO_MONITOR_NOT_STARTED[] = "Monitor de áudio ainda não iniciou";
inline constexpr char AUDIO_MONITOR_UNAVAILABLE_PREFIX[] = "Monitor de restauração de áudio indisponível: ";
inline constexpr char AUDIO_RESTORE_FAILED_PREFIX[] = "Falha ao restaurar áudio: ";
inline constexpr char AUDIO_PROCESSES_UNKNOWN_PREFIX[] = "Não foi possível identificar o áudio da Quivra: ";

// Main thread, inside the tab's creation: registers the monitor of the new tab web view `view` as
// not started yet and posts its installation to the main loop (read the engine's processes; ready,
// or "Monitor de restauração de áudio indisponível: {e}" with a message), which runs once the
// creation is over. Fails with the window seam's text when the installation cannot be posted; the
// status then stays "not started".
Result<void> start_audio_monitor(App&, ViewId view);

// Main thread. Events of web views without a monitor are ignored.
// A top-frame navigation of `view` started (numbered `navigation_id`), that navigation completed
// (a failed load completes too), or one of the view's web engine processes ended.
void audio_navigation_started(App&, ViewId view, std::uint64_t navigation_id);
void audio_navigation_completed(App&, ViewId view, std::uint64_t navigation_id);
void audio_process_failed(App&, ViewId view);

// The monitor's reactions to the view events: a load that started, a load that finished (a
// failed one too) and an ended web process, as the three calls above.
class AudioMonitorObserver final : public ViewObserver {
public:
    explicit AudioMonitorObserver(App& app) : m_app(app) {}
    void load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t navigation_id) override;
    void web_process_ended(ViewId view) override;

private:
    App& m_app;
};

} // namespace vrel
