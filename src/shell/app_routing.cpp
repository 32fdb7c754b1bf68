#include "shell/app_routing.h"

#include "core/app/app.h"
#include "core/channel/invoke_handler.h"
#include "core/config/permissions.h"

namespace vrel::shell {

CommandRouting app_routing(App& app) {
    return CommandRouting{
        admit_command,
        [&app](IncomingCommand incoming) {
            if (!is_known_command(incoming.command))
                return false;
            // The argument text is parsed on a worker: a page's large argument must not stall the
            // window. The label, the URL and the permission check stayed on the main thread.
            app.runtime().spawn([&app, incoming = std::move(incoming)]() mutable {
                // The bridge sends JSON text it made itself; anything else decodes as no arguments,
                // which the command's own decoding then refuses.
                auto arguments = nlohmann::json::parse(incoming.arguments_json, nullptr, /*allow_exceptions=*/false);
                if (arguments.is_discarded())
                    arguments = nlohmann::json::object();
                invoke_handler(app, Request{std::move(incoming.command), std::move(arguments), std::move(incoming.label),
                                            [reply = incoming.reply](Answer answer) { reply.answer(std::move(answer)); }});
            });
            return true;
        },
        command_not_found_text,
    };
}

} // namespace vrel::shell
