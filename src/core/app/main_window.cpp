/*
 * Places and closes the main window through the App's Host. The bounds functions turn the window's
 * physical inner size into the logical rectangle under the tab bar.
 */
#include "core/app/main_window.h"

#include "core/app/app.h"
#include "core/app/tabs.h"

#include <algorithm>
#include <cmath>

namespace vrel {

Result<void> close_main_window(App& app) {
    if (!app.host().has_view(MAIN_LABEL))
        return fail(WINDOW_UNAVAILABLE);
    if (!app.host().close_window(MAIN_LABEL))
        return fail(WINDOW_CLOSE_FAILED);
    return {};
}

ViewBounds tab_view_bounds(PhysicalSize size, double scale) {
    double const width = size.width / scale;
    // Example: 1920x1080 physical pixels at scale 1.5 give width 1280 and height 720 - 44 = 676. A
    // window 30 pixels high at scale 1 gives -14, which is raised to 1.
    double const height = std::max(size.height / scale - TAB_BAR_HEIGHT, 1.0);
    return ViewBounds{0, TAB_BAR_HEIGHT, static_cast<int>(std::lround(width)),
                      std::max(static_cast<int>(std::lround(height)), 1)};
}

Result<ViewBounds> current_tab_view_bounds(App& app) {
    auto size = app.host().window_inner_size(MAIN_LABEL);
    if (!size)
        return fail(WINDOW_SIZE_UNAVAILABLE);
    auto scale = app.host().window_scale_factor(MAIN_LABEL);
    // The negated test also rejects zero, negative and NaN scales, so the division never sees
    // them.
    if (!scale || !(*scale > 0))
        return fail(WINDOW_SCALE_UNAVAILABLE);
    return tab_view_bounds(*size, *scale);
}

} // namespace vrel
