/*
 * Builds the undecorated main window: a vertical column with the tab bar view at a fixed height
 * above an area that a child view later fills, and resize handling on those widgets because the
 * window draws no frame. create() builds before restore_state, which reads the entry saved under
 * TAB_BAR_LABEL, fits it onto the monitors and presents the window. Configure and window-state
 * events update m_state and arm one delayed save, which hands the state to the writer. A delete
 * asks the events whether to close; destruction marks the window gone and calls on_gone once.
 */
#include "shell/main_window.h"

#include "shell/guarded_callback.h"
#include "shell/main_thread.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <optional>

namespace vrel::shell {

namespace {

// How close to the window's border a press starts a resize, in logical pixels.
constexpr int RESIZE_BORDER = 6;
// Window moves and resizes come in bursts; the store is written once the burst is over.
constexpr guint SAVE_DELAY_MS = 400;

// The primary monitor comes first, then every other one in display order; the loop skips the
// primary so it is not listed twice. With no default display the list is empty.
std::vector<Rectangle> monitor_rectangles() {
    std::vector<Rectangle> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return monitors;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    auto add = [&](GdkMonitor* monitor) {
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        monitors.push_back({area.x, area.y, area.width, area.height});
    };
    if (primary != nullptr)
        add(primary);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i); monitor != primary)
            add(monitor);
    return monitors;
}

// Corners are tested before sides so a press near a corner resizes diagonally. For an 800x600
// window, (2, 300) is only left, giving WEST; (797, 598) is right (797 >= 794) and bottom (598 >=
// 594), giving SOUTH_EAST.
std::optional<GdkWindowEdge> edge_at(int x, int y, int width, int height) {
    bool left = x < RESIZE_BORDER;
    bool right = x >= width - RESIZE_BORDER;
    bool top = y < RESIZE_BORDER;
    bool bottom = y >= height - RESIZE_BORDER;
    if (top && left)
        return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right)
        return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left)
        return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right)
        return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top)
        return GDK_WINDOW_EDGE_NORTH;
    if (bottom)
        return GDK_WINDOW_EDGE_SOUTH;
    if (left)
        return GDK_WINDOW_EDGE_WEST;
    if (right)
        return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
}

// Before the window is realized it has no GdkWindow, and it counts as neither maximized nor
// fullscreen.
bool is_maximized_or_fullscreen(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr)
        return false;
    auto state = gdk_window_get_state(surface);
    return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
}

// The window edge under a pointer at root coordinates, when the window can be resized there.
std::optional<GdkWindowEdge> resize_edge(GtkWindow* window, double x_root, double y_root) {
    // A maximized or fullscreen window, or one that cannot be resized, has no resize edge
    // anywhere.
    if (!gtk_window_get_resizable(window) || is_maximized_or_fullscreen(window))
        return std::nullopt;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr)
        return std::nullopt;
    int origin_x = 0;
    int origin_y = 0;
    // The pointer's root coordinates minus the window's origin give coordinates within the window,
    // truncated to whole pixels.
    gdk_window_get_origin(surface, &origin_x, &origin_y);
    return edge_at(static_cast<int>(x_root) - origin_x, static_cast<int>(y_root) - origin_y,
                   gtk_widget_get_allocated_width(GTK_WIDGET(window)), gtk_widget_get_allocated_height(GTK_WIDGET(window)));
}

// Names looked up in the cursor theme by gdk_cursor_new_from_name; any edge value not listed gets
// the default cursor.
char const* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
        return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
        return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
        return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
        return "se-resize";
    case GDK_WINDOW_EDGE_NORTH:
        return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH:
        return "s-resize";
    case GDK_WINDOW_EDGE_WEST:
        return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
        return "e-resize";
    }
    return "default";
}

// Near the border the pointer shows the resize cursor and the page does not see the motion
// (so it cannot put its own cursor back); elsewhere the page's cursor applies again.
gboolean on_edge_motion(GtkWidget* widget, GdkEventMotion* event, gpointer window_pointer) noexcept {
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (surface == nullptr)
        return FALSE;
    auto edge = resize_edge(GTK_WINDOW(window_pointer), event->x_root, event->y_root);
    bool on_edge = edge.has_value();
    // The widget's own pointer, stored as data, marks that this widget set a resize cursor on the
    // last motion. The cursor is then cleared only once, on the first motion off the edge, so the
    // page's cursor is not reset on every move.
    bool was_on_edge = g_object_get_data(G_OBJECT(widget), "vrel-resize-cursor") != nullptr;
    if (on_edge) {
        auto cursor = glib::adopt(gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_name(*edge)));
        gdk_window_set_cursor(surface, cursor.get());
    } else if (was_on_edge) {
        gdk_window_set_cursor(surface, nullptr);
    }
    g_object_set_data(G_OBJECT(widget), "vrel-resize-cursor", on_edge ? widget : nullptr);
    // TRUE stops the motion here, so the web view never sees it while the pointer is on an edge.
    return on_edge ? TRUE : FALSE;
}

// A press on a view near the window's border resizes the window instead of reaching the page.
gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer window_pointer) noexcept {
    auto* window = GTK_WINDOW(window_pointer);
    // Only a single press of the primary button can start a resize; every other press, including
    // double presses, reaches the page.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    auto edge = resize_edge(window, event->x_root, event->y_root);
    if (!edge)
        return FALSE;
    gtk_window_begin_resize_drag(window, *edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

} // namespace

// GTK calls these with the MainWindow as user data. delete-event inverts handle_delete: returning
// FALSE lets GTK go on and destroy the window, while TRUE keeps it open.
struct MainWindowSignals {
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
        return static_cast<MainWindow*>(self)->handle_delete() ? FALSE : TRUE;
    }
    static void on_destroy(GtkWidget*, gpointer self) noexcept { static_cast<MainWindow*>(self)->handle_destroy(); }
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) noexcept {
        static_cast<MainWindow*>(self)->handle_configure();
        return FALSE;
    }
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept {
        static_cast<MainWindow*>(self)->handle_window_state(*event);
        return FALSE;
    }
    // The timeout ends itself by returning G_SOURCE_REMOVE, so its id is forgotten before
    // save_state resets the pending save.
    static gboolean on_save_due(gpointer self) noexcept {
        auto* window = static_cast<MainWindow*>(self);
        window->m_pending_save.forget();
        window->save_state();
        return G_SOURCE_REMOVE;
    }
};

// m_writer is built from m_options after the move, which requires m_options to be initialized
// before m_writer.
MainWindow::MainWindow(MadeByCreate, std::unique_ptr<DesktopView> tab_bar, MainWindowOptions options, DesktopEvents& events,
                       std::function<void()> on_gone)
    : m_tab_bar(std::move(tab_bar)), m_options(std::move(options)), m_events(events), m_on_gone(std::move(on_gone)),
      m_writer(m_options.window_state_file) {}

std::unique_ptr<MainWindow> MainWindow::create(std::unique_ptr<DesktopView> tab_bar, MainWindowOptions options,
                                               DesktopEvents& events, std::function<void()> on_gone) {
    assert_main_thread();
    auto window =
        std::make_unique<MainWindow>(MadeByCreate(), std::move(tab_bar), std::move(options), events, std::move(on_gone));
    // restore_state moves, sizes and presents the window that build creates, so the two must run
    // in this order.
    window->build();
    window->restore_state();
    return window;
}

// The pending save is cancelled first so the timeout cannot call into a freed MainWindow. The
// signal connections go before gtk_widget_destroy, and a window that GTK has already destroyed is
// not destroyed again.
MainWindow::~MainWindow() {
    m_pending_save.reset();
    m_signals.clear();
    if (!m_destroyed)
        gtk_widget_destroy(m_window.get());
}

GtkWindow* MainWindow::window() const noexcept { return GTK_WINDOW(m_window.get()); }

void MainWindow::build() {
    // GTK keeps toplevels alive itself; our reference outlives its destruction safely.
    m_window = glib::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto* window = GTK_WINDOW(m_window.get());
    // TAB_BAR_LABEL names the widget and the window role, and is also the key under which the
    // state is saved and restored.
    gtk_widget_set_name(m_window.get(), TAB_BAR_LABEL);
    gtk_window_set_role(window, TAB_BAR_LABEL);
    gtk_window_set_title(window, MAIN_WINDOW_TITLE);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_default_size(window, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    GdkGeometry minimum{};
    minimum.min_width = MAIN_WINDOW_MIN_WIDTH;
    minimum.min_height = MAIN_WINDOW_MIN_HEIGHT;
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);

    // A column: the bar at its fixed height, and under it what takes the rest: an empty area until
    // a child view comes, then the child view.
    m_column = glib::adopt_floating(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    GtkWidget* column = m_column.get();
    // A width of -1 keeps the bar's natural width. Packed without expand or fill, the bar stays
    // TAB_BAR_HEIGHT tall while the area below, packed with both, takes the rest.
    gtk_widget_set_size_request(m_tab_bar->widget(), -1, TAB_BAR_HEIGHT);
    gtk_box_pack_start(GTK_BOX(column), m_tab_bar->widget(), FALSE, FALSE, 0);
    m_empty_area = glib::adopt_floating(gtk_event_box_new());
    GtkWidget* below = m_empty_area.get();
    // An event box gets no presses or motion without these masks, so the resize edges on the empty
    // area would never fire.
    gtk_widget_add_events(below, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
    gtk_box_pack_start(GTK_BOX(column), below, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show_all(column);

    auto connect = [&](char const* signal, GCallback callback) {
        // Each connection is recorded with its window in m_signals, which the destructor clears
        // before destroying the window.
        m_signals.emplace_back(m_window.get(), g_signal_connect(m_window.get(), signal, callback, this));
    };
    connect("delete-event", G_CALLBACK(MainWindowSignals::on_delete));
    connect("destroy", G_CALLBACK(MainWindowSignals::on_destroy));
    connect("configure-event", G_CALLBACK(MainWindowSignals::on_configure));
    connect("window-state-event", G_CALLBACK(MainWindowSignals::on_window_state));
    // The bar and the empty area together cover the window, so both get edges; a child view gets
    // its own in add_child_view.
    add_resize_edges(m_tab_bar->widget());
    add_resize_edges(below);
}

void MainWindow::add_child_view(DesktopView& view) {
    assert_main_thread();
    GtkWidget* widget = view.widget();
    gtk_box_pack_start(GTK_BOX(m_column.get()), widget, TRUE, TRUE, 0);
    // The empty area is hidden, not removed, so the child view, packed after the bar with expand
    // and fill, takes its space.
    gtk_widget_hide(m_empty_area.get());
    gtk_widget_show(widget);
    add_resize_edges(widget);
}

void MainWindow::add_resize_edges(GtkWidget* widget) {
    // Tied to the window's life: the connection goes when the window object does.
    g_signal_connect_object(widget, "button-press-event", G_CALLBACK(on_edge_press), m_window.get(), GConnectFlags{});
    g_signal_connect_object(widget, "motion-notify-event", G_CALLBACK(on_edge_motion), m_window.get(), GConnectFlags{});
}

void MainWindow::restore_state() {
    auto* window = GTK_WINDOW(m_window.get());
    auto states = read_window_states(m_options.window_state_file);
    auto saved = states.find(TAB_BAR_LABEL);
    bool show = true;
    // With no saved entry, the window keeps its default size, is not moved, and is always
    // presented, whatever the visibility option says.
    if (saved == states.end()) {
        m_state = WindowState{0, 0, MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT, false, true, false};
    } else {
        m_state = place_on_monitors(saved->second, monitor_rectangles());
        // A saved size below the minimum is raised to MAIN_WINDOW_MIN_WIDTH or
        // MAIN_WINDOW_MIN_HEIGHT.
        gtk_window_set_default_size(window, std::max(m_state.width, MAIN_WINDOW_MIN_WIDTH),
                                    std::max(m_state.height, MAIN_WINDOW_MIN_HEIGHT));
        gtk_window_move(window, m_state.x, m_state.y);
        if (m_state.maximized)
            gtk_window_maximize(window);
        if (m_state.fullscreen)
            gtk_window_fullscreen(window);
        // The window stays hidden only when it was saved hidden and the options do not ask for
        // Shown.
        show = m_state.visible || m_options.visibility == InitialVisibility::Shown;
    }
    if (show)
        gtk_window_present(window);
}

void MainWindow::remember_geometry() {
    auto* window = GTK_WINDOW(m_window.get());
    // The size and position to come back to are the ones of the normal state.
    if (is_maximized_or_fullscreen(window))
        return;
    gtk_window_get_position(window, &m_state.x, &m_state.y);
    gtk_window_get_size(window, &m_state.width, &m_state.height);
}

void MainWindow::handle_configure() {
    remember_geometry();
    schedule_save();
}

void MainWindow::handle_window_state(GdkEventWindowState const& event) {
    // Both flags are read from the event's new state, so leaving maximized clears the flag, and
    // the normal geometry in m_state is untouched.
    m_state.maximized = (event.new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    m_state.fullscreen = (event.new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    schedule_save();
}

void MainWindow::schedule_save() {
    // Only one timer runs at a time. For configure events at 0, 100 and 350 ms, the first arms the
    // timer and the others do nothing; one save runs at 400 ms and reads the geometry as it is
    // then.
    if (m_destroyed || m_pending_save.active())
        return;
    m_pending_save = glib::SourceId(g_timeout_add(SAVE_DELAY_MS, MainWindowSignals::on_save_due, this));
}

void MainWindow::save_state() {
    assert_main_thread();
    if (m_destroyed)
        return;
    // save_state is also called directly from handle_delete; cancelling the timer here keeps a
    // pending save from writing the same state again.
    m_pending_save.reset();
    remember_geometry();
    // Stored so that restore_state can leave a window hidden when it was saved hidden.
    m_state.visible = gtk_widget_get_visible(m_window.get());
    // The writer's thread reads, merges and writes the store; the main thread goes on at once.
    m_writer.save(TAB_BAR_LABEL, m_state);
}

void MainWindow::flush_state() { m_writer.flush(); }

bool MainWindow::handle_delete() {
    // The state is saved before the question, so it is stored even when the close is refused. If
    // close_requested throws, the fallback false makes on_delete return TRUE and the window stays
    // open.
    save_state();
    return guarded("delete-event", false,
                   [&] { return m_events.close_requested() == CloseDecision::Close; });
}

void MainWindow::request_close() {
    assert_main_thread();
    // gtk_window_close acts like the window manager's close, so it goes through delete-event and
    // handle_delete.
    if (!m_destroyed)
        gtk_window_close(GTK_WINDOW(m_window.get()));
}

void MainWindow::handle_destroy() {
    // Set first, so schedule_save, save_state, request_close and the destructor stop touching the
    // widget. std::exchange makes on_gone run at most once.
    m_destroyed = true;
    m_pending_save.reset();
    if (auto on_gone = std::exchange(m_on_gone, nullptr))
        on_gone();
}

} // namespace vrel::shell
