#pragma once
// A feature's reactions to what happens in the web views and the main window: the events of
// DesktopEvents that need no answer. Each feature that reacts (the audio monitor, the workspace,
// the tab view, the tab menu) has one observer, which AppEvents registers; the decisions (may a
// navigation go ahead, may the window close) stay with AppEvents.
//
// Main thread only, like every DesktopEvents call: an observer takes only the locks the main
// thread may take, briefly, and never waits. Every event reaches every observer, in the order they
// were registered; each ignores what is not its own.

#include "core/ground/desktop_events.h"
#include "core/ground/view_id.h"

#include <cstdint>
#include <string_view>

namespace vrel {

class ViewObserver {
public:
    virtual ~ViewObserver() = default;

    // As the DesktopEvents calls of the same names.
    virtual void new_window_requested(ViewId, std::string_view /*url*/) {}
    virtual void title_changed(ViewId, std::string_view /*title*/) {}
    virtual void load_changed(ViewId, LoadEvent, std::string_view /*url*/, std::uint64_t /*navigation_id*/) {}
    virtual void web_process_ended(ViewId) {}
    virtual void menu_item_chosen(std::string_view /*item_id*/) {}
};

} // namespace vrel
