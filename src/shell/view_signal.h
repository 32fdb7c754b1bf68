#pragma once
// The signals of a web view of ours that are told to DesktopEvents, as values: each trampoline of
// the events part (view_events.h) makes one, the warm-up part (view_warm_up.h) screens it first,
// and only then is it told. WebKit's enums travel as ints, so that no header of WebKit's is
// needed here.
//
// A value lives only for its signal's emission: the pointers it holds are WebKit's, lent for it.

#include <variant>

typedef struct _GError GError;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;

namespace vrel::shell::view_signal {

// "load-changed": a stage (a WebKitLoadEvent) of the top frame's load.
struct LoadChanged {
    int stage = 0;
};

// "load-failed": the top frame's load of `failing_uri` (may be null) failed with `error` (may be null).
struct LoadFailed {
    char const* failing_uri = nullptr;
    GError const* error = nullptr;
};

// "decide-policy": `decision`, of the WebKitPolicyDecisionType `type`, waits for an answer.
struct PolicyDecision {
    WebKitPolicyDecision* decision = nullptr;
    int type = 0;
};

// "create": the page asked for a window (window.open) at `uri` (may be null).
struct WindowRequested {
    char const* uri = nullptr;
};

// "notify::title": the view's title changed.
struct TitleChanged {};

// "web-process-terminated": the view's web process ended.
struct WebProcessEnded {};

} // namespace vrel::shell::view_signal

namespace vrel::shell {

using ViewSignal = std::variant<view_signal::LoadChanged, view_signal::LoadFailed, view_signal::PolicyDecision,
                                view_signal::WindowRequested, view_signal::TitleChanged, view_signal::WebProcessEnded>;

} // namespace vrel::shell
