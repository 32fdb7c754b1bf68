// The production shell's tab start-up, stage by stage, for run-bench: the desktop is started
// exactly as the program starts it (configuration, setup, main window, tab bar page, the tab on
// the bar's "start"), with a StartUpTimeline watching it from outside: GLib emission hooks on the
// GTK and WebKit signals that mark each stage, which run before any handler of the program and
// change nothing. GTK is initialised here first (the desktop's own initialisation then finds it
// done), since the hooks can only be installed once the classes exist and before the first view.
//
//   vrel_bench_tab_timeline --t0 NS    prints "stage KEY MS" lines (start_up_timeline.h) and runs
//                                      until it is stopped
//
// NS is a CLOCK_MONOTONIC time in nanoseconds taken by the caller just before the exec.

#include "start_up_timeline.h"

#include "core/app/context.h"
#include "core/util/fatal.h"
#include "core/util/thread.h"
#include "platform/pages/page_server.h"
#include "platform/update/update_key.h"
#include "shell/desktop.h"
#include "shell/local_page.h"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

int main(int argc, char** argv) {
    long long t0_ns = 0;
    if (argc == 3 && std::string_view(argv[1]) == "--t0")
        t0_ns = std::atoll(argv[2]);
    if (t0_ns <= 0) {
        std::fprintf(stderr, "usage: vrel_bench_tab_timeline --t0 NS\n");
        return 2;
    }
    // As the program's main does, in the same order.
    std::signal(SIGPIPE, SIG_IGN);
    vrel::install_fatal_hook();
    std::optional<vrel::Configuration> configuration;
    vrel::run_and_join(vrel::CONFIGURATION_THREAD_STACK, [&] { configuration = vrel::build_context({vrel::page_table(), vrel::update_public_key()}); });
    vrel::check(configuration.has_value());

    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    // Lives as long as the process: the desktop never returns.
    auto timeline = vrel::bench::StartUpTimeline::install(t0_ns, vrel::shell::LOCAL_INDEX_URL);
    char const* args[] = {argv[0]};
    vrel::shell::run_desktop(args, std::move(*configuration));
}
