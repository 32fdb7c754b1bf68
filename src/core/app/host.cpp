#include "core/app/host.h"

namespace vrel {

namespace {
std::unexpected<Error> unavailable() { return fail(HOST_OPERATION_UNAVAILABLE); }
} // namespace

Result<void> Host::create_child_view(ChildViewOptions) { return unavailable(); }
bool Host::has_view(std::string_view) { return false; }
Result<void> Host::navigate_view(std::string_view, std::string) { return unavailable(); }
Result<void> Host::show_view(std::string_view) { return unavailable(); }
Result<void> Host::hide_view(std::string_view) { return unavailable(); }
Result<void> Host::focus_view(std::string_view) { return unavailable(); }
Result<void> Host::set_view_bounds(std::string_view, ViewBounds) { return unavailable(); }
Result<void> Host::close_view(std::string_view) { return unavailable(); }
Result<void> Host::close_window(std::string_view) { return unavailable(); }
Result<void> Host::set_window_title(std::string_view, std::string) { return unavailable(); }
Result<ViewBounds> Host::window_bounds(std::string_view) { return unavailable(); }
Result<PhysicalSize> Host::window_inner_size(std::string_view) { return unavailable(); }
Result<double> Host::window_scale_factor(std::string_view) { return unavailable(); }
Result<bool> Host::window_decorated(std::string_view) { return unavailable(); }
Result<void> Host::minimize_window(std::string_view) { return unavailable(); }
Result<bool> Host::window_maximized(std::string_view) { return unavailable(); }
Result<void> Host::set_window_maximized(std::string_view, bool) { return unavailable(); }
Result<bool> Host::window_fullscreen(std::string_view) { return unavailable(); }
Result<void> Host::set_window_fullscreen(std::string_view, bool) { return unavailable(); }
Result<void> Host::popup_menu(std::string_view, std::vector<MenuItem>) { return unavailable(); }
Result<std::size_t> Host::count_web_view_windows() { return unavailable(); }
void Host::open_with_system(std::string, std::move_only_function<void(Result<void>)> done) { done(unavailable()); }
Result<bool> Host::ask_question(Question) { return unavailable(); }
void Host::evaluate_script(std::string_view, std::string, std::move_only_function<void(Result<std::string>)> done) {
    done(unavailable());
}
Result<void> Host::run_on_main(std::move_only_function<void()>) { return unavailable(); }
Result<std::vector<std::uint32_t>> Host::engine_process_ids() { return unavailable(); }

} // namespace vrel
