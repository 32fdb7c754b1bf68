#pragma once
// The frameless main window "quivra": the tab bar view, TAB_BAR_HEIGHT high, across the top,
// and the content area below it, which the tab web view fills: GTK lays it out at
// (0, TAB_BAR_HEIGHT) with the window's width and the rest of its height, whatever the window's
// size or scale. The tab bar page draws the title bar and the window buttons; presses near the
// window's edges start a resize, since an undecorated window has no resize borders of its own. The
// window's size, position, maximized, visible and full-screen state go to the window-state store.
// Close requests go to DesktopEvents, whose answer decides.
//
// Main thread only.

#include "core/config/identity.h"
#include "core/ground/desktop_events.h"
#include "core/tab/main_window.h"
#include "platform/glib/glib_handles.h"
#include "shell/desktop_view.h"
#include "shell/window_state.h"
#include "shell/window_state_writer.h"

#include <filesystem>
#include <functional>
#include <memory>

typedef struct _GtkWindow GtkWindow;
typedef struct _GdkEventWindowState GdkEventWindowState;

namespace vrel::shell {

// The product's name (a literal, so its data ends with a NUL, as GTK wants it).
inline constexpr char const* MAIN_WINDOW_TITLE = PRODUCT_NAME.data();
inline constexpr int MAIN_WINDOW_WIDTH = 1366;
inline constexpr int MAIN_WINDOW_HEIGHT = 900;
inline constexpr int MAIN_WINDOW_MIN_WIDTH = 800;
inline constexpr int MAIN_WINDOW_MIN_HEIGHT = 600;

// Why the window is built hidden: in diagnostic mode the window-state store decides.
enum class InitialVisibility { Shown, FromStore };

struct MainWindowOptions {
    InitialVisibility visibility = InitialVisibility::Shown;
    std::filesystem::path window_state_file;
};

class MainWindow {
    // Only create() makes one: the constructor asks for this key, which only the class can name.
    struct MadeByCreate {
        explicit MadeByCreate() = default;
    };

public:
    // Builds the window with the tab bar view `tab_bar` (which it takes over) and restores its
    // saved state. `on_gone` runs once, when the window has been destroyed. `events` must outlive
    // the window.
    static std::unique_ptr<MainWindow> create(std::unique_ptr<DesktopView> tab_bar, MainWindowOptions options,
                                              DesktopEvents& events, std::function<void()> on_gone);
    MainWindow(MadeByCreate, std::unique_ptr<DesktopView> tab_bar, MainWindowOptions options, DesktopEvents& events,
               std::function<void()> on_gone);
    ~MainWindow();
    MainWindow(MainWindow const&) = delete;
    MainWindow& operator=(MainWindow const&) = delete;

    GtkWindow* window() const noexcept;
    DesktopView& tab_bar() const noexcept { return *m_tab_bar; }
    // Puts `view` (a child view, the tab web view) under the tab bar and shows it, filling the rest
    // of the window in place of the empty area that is there before any child view; presses near
    // the window's edges on it resize the window. Once per view.
    void add_child_view(DesktopView& view);

    // Closes the window as the user would (DesktopEvents::close_requested decides).
    void request_close();

    // Hands the window's state to the store's writer now; never waits for the disk.
    void save_state();
    // Waits until every state handed to the store is written. Only where waiting is harmless:
    // after the event loop has ended.
    void flush_state();

private:
    void build();
    void restore_state();
    void schedule_save();
    void remember_geometry();

    friend struct MainWindowSignals;
    bool handle_delete();
    void handle_destroy();
    void handle_configure();
    void add_resize_edges(GtkWidget* widget);
    void handle_window_state(GdkEventWindowState const& event);

    std::unique_ptr<DesktopView> m_tab_bar;
    MainWindowOptions m_options;
    DesktopEvents& m_events;
    std::function<void()> m_on_gone;
    glib::GObjectPtr<GtkWidget> m_window;
    // The bar's column and the empty area under the bar, held by references of our own, so they
    // stay valid objects (though destroyed) after GTK has destroyed the window.
    glib::GObjectPtr<GtkWidget> m_column;
    glib::GObjectPtr<GtkWidget> m_empty_area;
    WindowState m_state;
    bool m_destroyed = false;
    glib::SourceId m_pending_save;
    std::vector<glib::SignalConnection> m_signals;
    // Declared after the options it is built from; ends (writing what is pending) with the window.
    WindowStateWriter m_writer;
};

} // namespace vrel::shell
