// The bare WebKitGTK baselines the shell is measured against: a window that loads one page of a
// custom URI scheme, and a script-message echo with reply. Nothing of the program is linked in.
//
//   bare_webkit window [--t0 NS]   show the window; print "load_ms X" at the page's load event
//   bare_webkit tab URL [--t0 NS]  the window with two views, as the program shows a tab: the
//                                  local bar page (44 pixels high) above a view that loads URL;
//                                  with NS, prints the stages of its start-up as the production
//                                  side's timeline does ("stage KEY MS", start_up_timeline.h)
//   bare_webkit echo COUNT         run COUNT sequential round trips; print their statistics
//
// NS is a CLOCK_MONOTONIC time in nanoseconds taken by the caller just before the exec.

#include "start_up_timeline.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct GFreeDeleter {
    void operator()(void* pointer) const noexcept { g_free(pointer); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

constexpr char const* SCHEME = "bare";
constexpr char const* BAR_PAGE = "window.html";

long long monotonic_ns() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

struct Bench {
    std::string mode;
    std::string url;
    long long t0_ns = 0;
    int count = 0;
    bool load_reported = false;
};

// Serves files of bench/shell/pages for bare://localhost/<name>.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) noexcept {
    std::string name = webkit_uri_scheme_request_get_path(request);
    GCharPtr path(g_build_filename(BENCH_PAGES_DIR, name.c_str(), nullptr));
    char* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (name.find("..") != std::string::npos || !g_file_get_contents(path.get(), &contents, &length, &error)) {
        GError* missing = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, missing);
        g_error_free(missing);
        if (error)
            g_error_free(error);
        return;
    }
    char const* type = g_str_has_suffix(name.c_str(), ".js") ? "text/javascript" : "text/html";
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free));
    webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(length), type);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
    auto* bench = static_cast<Bench*>(data);
    if (event != WEBKIT_LOAD_FINISHED || bench->load_reported || bench->t0_ns == 0)
        return;
    bench->load_reported = true;
    std::printf("load_ms %.3f\n", static_cast<double>(monotonic_ns() - bench->t0_ns) / 1e6);
    std::fflush(stdout);
}

// The echo: whatever the page sends comes straight back as the reply.
gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) noexcept {
    webkit_script_message_reply_return_value(reply, value);
    return TRUE;
}

// The echo page's final report: one line of statistics, then the end.
void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) noexcept {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    GCharPtr text(jsc_value_to_string(value));
    std::printf("%s\n", text.get());
    std::fflush(stdout);
    gtk_main_quit();
}

WebKitWebView* make_view(Bench& bench) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, SCHEME, on_scheme_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME);

    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    g_signal_connect(manager.get(), "script-message-with-reply-received::echo", G_CALLBACK(on_echo), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "echo", nullptr);
    g_signal_connect(manager.get(), "script-message-received::report", G_CALLBACK(on_report), nullptr);
    webkit_user_content_manager_register_script_message_handler(manager.get(), "report");

    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager.get()));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &bench);
    return view;
}

int usage() {
    std::fprintf(stderr, "usage: bare_webkit window [--t0 NS] | bare_webkit tab URL [--t0 NS] | bare_webkit echo COUNT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Bench bench;
    bench.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--t0" && i + 1 < argc)
            bench.t0_ns = std::atoll(argv[++i]);
        else if (bench.mode == "echo")
            bench.count = std::atoi(argv[i]);
        else if (bench.mode == "tab")
            bench.url = argv[i];
    }
    if (bench.mode != "window" && !(bench.mode == "echo" && bench.count > 0) && !(bench.mode == "tab" && !bench.url.empty()))
        return usage();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }

    // Installed at the same point as on the production side: after GTK's start, before any view.
    std::unique_ptr<vrel::bench::StartUpTimeline> timeline;
    if (bench.mode == "tab" && bench.t0_ns != 0)
        timeline = vrel::bench::StartUpTimeline::install(bench.t0_ns, std::string(SCHEME) + "://localhost/" + BAR_PAGE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare WebKit");
    gtk_window_set_default_size(GTK_WINDOW(window), 1366, 900);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitWebView* view = make_view(bench);
    if (bench.mode == "tab") {
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_set_size_request(GTK_WIDGET(view), -1, 44);
        gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view), FALSE, FALSE, 0);
        GtkWidget* tab = webkit_web_view_new();
        gtk_box_pack_start(GTK_BOX(column), tab, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), column);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(tab), bench.url.c_str());
    } else {
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    }
    std::string page = bench.mode == "echo" ? "echo.html?count=" + std::to_string(bench.count) : BAR_PAGE;
    webkit_web_view_load_uri(view, (std::string(SCHEME) + "://localhost/" + page).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
