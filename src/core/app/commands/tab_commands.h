#pragma once
// The commands of the tab web view's pages: the recovery page's retry and the reports of the web
// system's pages (through the tab's initialisation script). Their caller checks run before these
// bodies (see the command table). Workers.

#include "core/app/commands/command_arguments.h"
#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr char ADDRESS_NOT_AUTHORIZED[] = "Endereço não autorizado";

// The recovery page sends its view to the web system again (a new generation, a fresh watchdog).
// null, or the texts of navigate_tab_to_quivra ("Aba não encontrada" without a record).
Result<std::string> open_quivra(App&, std::string_view label, NoArguments);

// The first record of the caller's view takes the title's first 160 characters; published. null.
Result<std::string> tab_title(App&, std::string_view label, TabTitleArguments);

// Under the `action_lock`: an https address of the web system becomes one of its tabs. null, or
// "Endereço inválido", "Endereço não autorizado" or the texts of send_workspace_action.
Result<std::string> tab_open_link(App&, std::string_view label, TabOpenLinkArguments);

} // namespace vrel
