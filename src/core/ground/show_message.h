#pragma once
// Tells the user what work that no page waits for has to say. Any thread; never waits.

#include "core/ground/host.h"

#include <string>

namespace vrel {

class App;

void show_message(App&, std::string text, MessageKind kind);

} // namespace vrel
