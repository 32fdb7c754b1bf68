#pragma once
// The program's web views: the tab bar, the main window's own view, and the tab under it. The
// shell knows each of its views by its id and reports events and takes calls by it (DesktopEvents,
// the seams of core/ground/host.h, and the caller of a command, Request::caller, given at the shell's
// channel edge). The labels are the names that tables read: the permission table, which the shell
// checks, and the tab list, whose records keep them as ids (core/tab/tab_list.h converts there).
// What core knows of each view is kept in a record reached by the id (PerView).
//
// Pure; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vrel {

enum class ViewId : std::uint8_t { TabBar, Tab };

inline constexpr std::size_t VIEW_COUNT = 2;

// The labels, here and nowhere else in the program.
inline constexpr char TAB_BAR_LABEL[] = "quivra";  // the tab bar, and the main window that holds it
inline constexpr char FIRST_TAB_LABEL[] = "tab-0"; // the tab

constexpr std::string_view view_label(ViewId view) { return view == ViewId::TabBar ? TAB_BAR_LABEL : FIRST_TAB_LABEL; }

// None for a label that names no web view of this program.
constexpr std::optional<ViewId> view_from_label(std::string_view label) {
    if (label == TAB_BAR_LABEL)
        return ViewId::TabBar;
    if (label == FIRST_TAB_LABEL)
        return ViewId::Tab;
    return std::nullopt;
}

// Every web view but the tab bar's is a tab web view.
constexpr bool is_tab_view(ViewId view) { return view != ViewId::TabBar; }

// One `Record` per web view, reached by its id; every view has one from the start.
template <typename Record> class PerView {
public:
    Record& operator[](ViewId view) { return m_records[static_cast<std::size_t>(view)]; }
    Record const& operator[](ViewId view) const { return m_records[static_cast<std::size_t>(view)]; }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::array<Record, VIEW_COUNT> m_records{};
};

} // namespace vrel
