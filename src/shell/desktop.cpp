#include "shell/desktop.h"

#include "core/util/fatal.h"
#include "shell/desktop_shell.h"
#include "shell/main_thread.h"

#include <gtk/gtk.h>
#include <string_view>

namespace vrel::shell {

namespace {

constexpr char IDENTIFIER[] = "br.com.vrel.quivra.windows";

std::filesystem::path config_folder() { return std::filesystem::path(g_get_user_config_dir()) / IDENTIFIER; }

// FIXME: the embedded pages and the permission table come from the generated configuration.
LocalPage placeholder_page(std::string_view) { return LocalPage{"<!doctype html><title>Vrel Quivra</title>", "text/html", {}}; }

CommandRouting placeholder_routing() {
    return CommandRouting{
        [](std::string_view command, std::string_view, std::string_view) -> Result<void> {
            return fail("Command " + std::string(command) + " not allowed by ACL");
        },
        [](IncomingCommand) { return false; },
        [](std::string_view command) { return "Command " + std::string(command) + " not found"; },
    };
}

} // namespace

int run_desktop(std::span<char const* const>, Configuration) {
    adopt_main_thread();
    if (!gtk_init_check(nullptr, nullptr))
        fatal();
    g_set_prgname("vrel-quivra");
    g_set_application_name("Vrel Quivra");

    DesktopOptions options;
    options.window_state_file = config_folder() / WINDOW_STATE_FILE_NAME;
    options.pages = placeholder_page;
    options.routing = placeholder_routing();
    options.main_navigation_policy = [](std::string_view url) { return url.starts_with("vrel://localhost/"); };
    auto shell = DesktopShell::create(std::move(options));
    return shell->run();
}

} // namespace vrel::shell
