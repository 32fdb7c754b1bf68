#include "shell/desktop.h"

#include "core/app/app.h"
#include "core/app/app_events.h"
#include "core/app/setup.h"
#include "core/tab/tab_view.h"
#include "core/util/fatal.h"
#include "platform/audio_helper/spawned_audio_helper.h"
#include "platform/secret/session_protection.h"
#include "platform/update/linux_updater.h"
#include "platform/url/guri_url_reader.h"
#include "shell/app_routing.h"
#include "shell/desktop_shell.h"
#include "shell/local_page.h"
#include "shell/main_thread.h"
#include "shell/shell_host.h"

#include <cstdio>
#include <gtk/gtk.h>
#include <memory>
#include <unistd.h>

namespace vrel::shell {

namespace {

// The XDG folders of the application, named by its identifier.
struct Folders {
    std::filesystem::path config;
    std::filesystem::path local_data;
    std::filesystem::path temporary;
};

Folders folders(Configuration const& configuration) {
    auto identifier = std::string(configuration.identity.identifier);
    return Folders{std::filesystem::path(g_get_user_config_dir()) / identifier,
                   std::filesystem::path(g_get_user_data_dir()) / identifier, g_get_tmp_dir()};
}

// Without a display GTK cannot start: the fatal path, with nothing but the fatal line on
// standard error (GLib's own warnings are kept out of it).
void start_gtk() {
    auto previous = g_log_set_default_handler([](char const*, GLogLevelFlags, char const*, gpointer) {}, nullptr);
    bool started = gtk_init_check(nullptr, nullptr);
    g_log_set_default_handler(previous, nullptr);
    if (!started)
        fatal();
}

void set_default_icons(Configuration const& configuration) {
    GList* icons = nullptr;
    for (auto const& png : configuration.default_icon) {
        auto loader = glib::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader || !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
            !gdk_pixbuf_loader_close(loader.get(), nullptr))
            continue; // an image that cannot be read is left out
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get()))
            icons = g_list_append(icons, g_object_ref(pixbuf));
    }
    if (icons != nullptr)
        gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

// Everything the running desktop needs, alive until the process ends: command tasks may still
// run (or wait for the user) when the loop ends, so none of it is ever torn down (the process
// leaves with _exit, see run_desktop).
struct Desktop {
    Configuration configuration;
    ShellHost host;
    std::unique_ptr<App> app;
    std::unique_ptr<AppEvents> events;
    std::unique_ptr<DesktopShell> shell;
};

} // namespace

void run_desktop(std::span<char const* const> args, Configuration configuration) {
    adopt_main_thread();
    start_gtk();
    g_set_prgname("vrel-quivra");
    g_set_application_name(MAIN_WINDOW_TITLE);

    auto* desktop = std::make_unique<Desktop>(std::move(configuration)).release();
    auto where = folders(desktop->configuration);
    SetupEnvironment environment{args, where.temporary, where.local_data, static_cast<std::uint64_t>(::getpid())};
    environment.audio_helper_launcher =
        std::make_shared<platform::SpawnedAudioHelperLauncher>(static_cast<std::uint32_t>(::getpid()));
    environment.urls = std::make_shared<platform::GUriUrlReader>();
    auto app = setup(desktop->host, environment, std::make_unique<Runtime>());
    if (!app)
        fatal();
    desktop->app = std::move(*app);
    desktop->events = std::make_unique<AppEvents>(*desktop->app);
    secret::install_session_protection(*desktop->app, where.local_data);
    update::install_updater(*desktop->app, desktop->configuration);

    set_default_icons(desktop->configuration);
    auto const& desktop_state = desktop->app->desktop();
    DesktopOptions options;
    options.web_view_data_directory = desktop_state.web_view_data_directory();
    if (desktop_state.diagnostic_dir)
        options.visibility = InitialVisibility::FromStore;
    options.window_state_file = where.config / WINDOW_STATE_FILE_NAME;
    options.pages = configured_page_server(desktop->configuration);
    options.routing = app_routing(*desktop->app);
    options.prefetch_host = std::string(QUIVRA_HOST);
    options.tab_view = first_tab_view_options(*desktop->app);
    options.events = desktop->events.get();
    desktop->shell = DesktopShell::create(std::move(options));
    desktop->host.attach(*desktop->shell);
    int code = desktop->shell->run();
    // Steps, questions and tasks of the tasks that still run fail from here on instead of waiting
    // for the loop, and so do the ones still waiting.
    desktop->host.detach();
    // The loop has ended and run() has waited for the window-state store's last write. The
    // process ends here with _exit rather than by returning: a task may still wait for something
    // that never ends (a hung helper exchange, a download), so joining the runtime could hang, and
    // static destructors must not run under threads that still use the App. Nothing else needs an
    // orderly end: the vault and the journals replace their files atomically, and the audio helper
    // notices that its parent is gone.
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace vrel::shell
