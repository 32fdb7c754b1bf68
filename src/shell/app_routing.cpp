#include "shell/app_routing.h"

#include "core/app/app.h"
#include "core/app/permissions.h"
#include "core/channel/invoke_handler.h"
#include "shell/main_thread.h"

namespace vrel::shell {

CommandRouting app_routing(App& app) {
    return CommandRouting{
        [&app](std::string_view command, std::string_view label, std::string_view page_url) {
            return admit_command(app.urls(), command, label, page_url);
        },
        [&app](CommandRow const& row, IncomingCommand incoming) {
            assert_main_thread();
            if (row.task == nullptr)
                return false;
            // One post to the row's pool, where the argument text is parsed: a page's large argument
            // must not stall the window.
            invoke_handler(app, row,
                           Request{std::move(incoming.command), std::move(incoming.arguments_json),
                                   incoming.caller,
                                   [reply = std::move(incoming.reply)](Answer answer) { reply.answer(std::move(answer)); }});
            return true;
        },
        command_not_found_text,
    };
}

} // namespace vrel::shell
