#include "core/app/host.h"

namespace vrel {

namespace {
std::unexpected<Error> unavailable() { return fail(HOST_OPERATION_UNAVAILABLE); }
} // namespace

Result<void> Host::create_child_view(ChildViewOptions) { return unavailable(); }
Result<void> Host::navigate_view(std::string_view, std::string) { return unavailable(); }
Result<void> Host::show_view(std::string_view) { return unavailable(); }
Result<void> Host::hide_view(std::string_view) { return unavailable(); }
Result<void> Host::focus_view(std::string_view) { return unavailable(); }
Result<void> Host::set_view_bounds(std::string_view, ViewBounds) { return unavailable(); }
Result<void> Host::close_view(std::string_view) { return unavailable(); }
Result<void> Host::close_window(std::string_view) { return unavailable(); }
Result<void> Host::set_window_title(std::string_view, std::string) { return unavailable(); }
Result<ViewBounds> Host::window_bounds(std::string_view) { return unavailable(); }
Result<bool> Host::window_decorated(std::string_view) { return unavailable(); }
Result<std::size_t> Host::count_web_view_windows() { return unavailable(); }
Result<void> Host::open_with_system(std::string) { return unavailable(); }
Result<bool> Host::ask_question(Question) { return unavailable(); }

} // namespace vrel
