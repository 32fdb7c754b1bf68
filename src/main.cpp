// One executable, two modes: the command line decides before anything else happens.

#include "core/app/context.h"
#include "core/entry/command_line.h"
#include "core/util/fatal.h"
#include "core/util/thread.h"
#include "helper/run_audio_helper.h"
#include "platform/pages/page_server.h"
#include "platform/update/update_key.h"
#include "shell/desktop.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace {

int run_helper_mode(std::span<char const* const> args) {
    auto command_line = vrel::parse_helper_command_line(args);
    if (!command_line) {
        std::fprintf(stderr, "%s\n", command_line.error().text.c_str());
        return 2;
    }
    auto result = vrel::run_audio_helper(command_line->parent_pid, command_line->journal_directory);
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().text.c_str());
        return 1;
    }
    return 0;
}

// The configuration is built on a thread of its own with a large stack; main waits for it. What the
// platform layers built into the program (the packed pages, the update key) goes in as values.
vrel::Configuration context_thread_body() {
    vrel::BuiltInParts const parts{vrel::page_table(), vrel::update_public_key()};
    std::optional<vrel::Configuration> configuration;
    vrel::run_and_join(vrel::CONFIGURATION_THREAD_STACK, [&] { configuration = vrel::build_context(parts); });
    vrel::check(configuration.has_value());
    return std::move(*configuration);
}

} // namespace

int main(int argc, char** argv) {
    // A peer that goes away must give a write error, never end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::span<char const* const> args(argv, static_cast<std::size_t>(argc));
    if (vrel::is_helper_mode(args))
        return run_helper_mode(args);

    vrel::install_fatal_hook();
    // Never returns: the desktop ends the process itself once its loop has ended.
    vrel::shell::run_desktop(args, context_thread_body());
}
