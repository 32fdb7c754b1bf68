#include "shell/script_evaluation.h"

#include "platform/glib/glib_handles.h"
#include "shell/guarded_callback.h"
#include "shell/main_thread.h"

#include <memory>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

Result<std::string> json_of(JSCValue* value) {
    glib::GCharPtr json(jsc_value_to_json(value, 0));
    if (json)
        return std::string(json.get());
    // JSON.stringify gave undefined (undefined itself, a function) or threw (a cycle, a BigInt).
    JSCContext* context = jsc_value_get_context(value);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        std::string text = jsc_exception_get_message(exception);
        jsc_context_clear_exception(context);
        return fail(std::move(text));
    }
    return std::string("null");
}

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<ScriptDone> done(static_cast<ScriptDone*>(data));
    GError* raw_error = nullptr;
    auto value = glib::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
    glib::GErrorPtr error(raw_error);
    // The caller's callback is done with either way.
    guarded("evaluate_javascript", [&] {
        if (!value)
            return (*done)(fail(error ? error->message : "Script sem resultado"));
        (*done)(json_of(value.get()));
    });
}

} // namespace

void evaluate_in_page_world(WebKitWebView* view, std::string const& script, ScriptDone done) {
    assert_main_thread();
    auto pending = std::make_unique<ScriptDone>(std::move(done));
    // No world name: the page's own world. No source URI: the engine names it itself.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, on_evaluated, pending.release());
}

} // namespace vrel::shell
