#pragma once
// The bodies that later work replaces, one by one, in the command table: until then each answers
// COMMAND_NOT_YET_AVAILABLE (after its arguments were decoded and its caller checked).

#include "core/util/result.h"

#include <string>
#include <string_view>

namespace vrel {

class App;

inline constexpr char COMMAND_NOT_YET_AVAILABLE[] = "Comando ainda não disponível nesta versão";

template <typename Arguments> Result<std::string> pending_command(App&, std::string_view, Arguments) {
    return fail(COMMAND_NOT_YET_AVAILABLE);
}

} // namespace vrel
