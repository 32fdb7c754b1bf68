// The production shell's command round trip, for run-bench: the desktop is started exactly as
// the program starts it (configuration, setup, main window, tab bar page), and once the tab bar
// page has loaded, a script in that page's own world calls `window.__VREL_DESKTOP__.invoke`
// ("tabs_snapshot") COUNT times one after another, through the bridge, the permission check, the
// worker and the answer. Nothing of the program is changed: the driver only finds the window
// on the display and runs a script in its view, as a developer console would.
//
//   vrel_bench_shell_echo COUNT             prints "echo {count, total_ms, mean_us}" and exits
//   vrel_bench_shell_echo --oversized MIB   the same page calls "tabs_snapshot" once with an
//                                           argument string of MIB MiB, far over the channel's
//                                           limit; prints "oversized {mib, ms, answer}", the time
//                                           from the call until its promise settled, and exits

#include "core/app/context.h"
#include "core/util/thread.h"
#include "platform/pages/page_server.h"
#include "platform/update/update_key.h"
#include "shell/desktop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr char const* WINDOW_TITLE = "Vrel Quivra";
constexpr int WARM_UP = 50;

// Runs in the tab bar page's world. Pages get a coarse clock, so the mean is over the whole run.
constexpr char const* ROUND_TRIPS = R"js(
  const desktop = window.__VREL_DESKTOP__;
  for (let i = 0; i < warmUp; i += 1) await desktop.invoke("tabs_snapshot", {});
  const start = performance.now();
  for (let i = 0; i < count; i += 1) await desktop.invoke("tabs_snapshot", {});
  const total = performance.now() - start;
  return JSON.stringify({ count, total_ms: total, mean_us: (total * 1000) / count });
)js";

// One request far over the size limit, from the same page: how soon its refusal comes back. The
// argument is built before the clock starts; the page's own JSON text of it is part of the call.
constexpr char const* OVERSIZED = R"js(
  const pad = "x".repeat(mib * 1024 * 1024);
  const start = performance.now();
  let answer;
  try {
    await window.__VREL_DESKTOP__.invoke("tabs_snapshot", { pad });
    answer = "accepted";
  } catch (error) {
    answer = String(error);
  }
  return JSON.stringify({ mib, ms: performance.now() - start, answer });
)js";

struct Driver {
    int count = 0;     // round trips, or
    int oversized = 0; // MiB of the one oversized request
};

WebKitWebView* find_web_view(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget))
        return WEBKIT_WEB_VIEW(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next)
        found = find_web_view(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

// The tab bar view: the first web view of the window titled "Vrel Quivra" (it sits at the top).
WebKitWebView* find_tab_bar_view() {
    WebKitWebView* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && !found; item = item->next) {
        char const* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title && std::strcmp(title, WINDOW_TITLE) == 0)
            found = find_web_view(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
    return found;
}

void finish(char const* line, int code) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    // The desktop is never torn down (tasks may still run); end the process as the loop's end would.
    _exit(code);
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) noexcept {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        std::string text = std::string(static_cast<char const*>(data)) + " failed: " + (error ? error->message : "?");
        finish(text.c_str(), 1);
    }
    char* json = jsc_value_to_string(value);
    std::string line = std::string(static_cast<char const*>(data)) + " " + json;
    g_free(json);
    finish(line.c_str(), 0);
}

gboolean drive(gpointer data) noexcept {
    auto* driver = static_cast<Driver*>(data);
    WebKitWebView* view = find_tab_bar_view();
    char const* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!view || webkit_web_view_is_loading(view) || !uri || std::strncmp(uri, "vrel:", 5) != 0)
        return G_SOURCE_CONTINUE;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    char const* script = ROUND_TRIPS;
    char const* label = "echo";
    if (driver->oversized > 0) {
        g_variant_builder_add(&arguments, "{sv}", "mib", g_variant_new_int32(driver->oversized));
        script = OVERSIZED;
        label = "oversized";
    } else {
        g_variant_builder_add(&arguments, "{sv}", "count", g_variant_new_int32(driver->count));
        g_variant_builder_add(&arguments, "{sv}", "warmUp", g_variant_new_int32(WARM_UP));
    }
    webkit_web_view_call_async_javascript_function(view, script, -1, g_variant_builder_end(&arguments), nullptr,
                                                   nullptr, nullptr, on_script_done, const_cast<char*>(label));
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv) {
    Driver driver;
    if (argc == 3 && std::strcmp(argv[1], "--oversized") == 0)
        driver.oversized = std::atoi(argv[2]);
    else if (argc == 2)
        driver.count = std::atoi(argv[1]);
    if (driver.count <= 0 && driver.oversized <= 0) {
        std::fprintf(stderr, "usage: vrel_bench_shell_echo COUNT | --oversized MIB\n");
        return 2;
    }
    std::optional<vrel::Configuration> configuration;
    vrel::run_and_join(vrel::CONFIGURATION_THREAD_STACK, [&] { configuration = vrel::build_context({vrel::page_table(), vrel::update_public_key()}); });
    g_timeout_add(20, drive, &driver);
    char const* args[] = {argv[0]};
    vrel::shell::run_desktop(args, std::move(*configuration));
}
