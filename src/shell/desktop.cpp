#include "shell/desktop.h"

#include "core/util/fatal.h"

#include <gtk/gtk.h>

namespace vrel::shell {

int run_desktop(std::span<char const* const>, Configuration) {
    // FIXME: placeholder until the shell lands: only the start-up check of the display.
    if (!gtk_init_check(nullptr, nullptr))
        fatal();
    return 0;
}

} // namespace vrel::shell
