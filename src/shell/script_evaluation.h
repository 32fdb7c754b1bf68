#pragma once
// Runs a script in the page world of a web view's top frame and hands back its value as JSON
// text, or the engine's error text.
//
// Main thread only; never waits.

#include "core/util/result.h"

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vrel::shell {

using ScriptDone = std::move_only_function<void(Result<std::string>)>;

// `done` runs once, later, on the main thread: with the value as JSON ("null" for undefined and
// for values JSON has no text for, such as functions), or with the error the script threw or the
// engine reported (the view's web process gone, a value that cannot be turned into JSON).
void evaluate_in_page_world(WebKitWebView* view, std::string const& script, ScriptDone done);

} // namespace vrel::shell
