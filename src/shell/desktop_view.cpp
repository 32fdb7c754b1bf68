#include "shell/desktop_view.h"

#include "core/util/origin.h"
#include "core/util/utf8.h"

#include "core/channel/arguments.h"
#include "shell/embedded_scripts.h"
#include "shell/guarded_callback.h"
#include "shell/main_thread.h"
#include "shell/web_context.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

// The isolated world of the bridge and the name of its message handler; bridge.js uses the same.
constexpr char BRIDGE_WORLD[] = "vrel-desktop-bridge";
constexpr char MESSAGE_HANDLER[] = "vrelDesktop";
constexpr char MESSAGE_SIGNAL[] = "script-message-with-reply-received::vrelDesktop";
// Run in the bridge's world: resolves at the start of the page's second rendering update, so the
// first one, which drew the page, is done and on its way to the view.
constexpr char FRAME_DRAWN_JS[] =
    "return new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn(true))));";
// How long a load waits at most for the warm page's first frame: a page that does not draw
// (hung, say) must not hold the view's next page for longer.
constexpr guint FIRST_FRAME_WAIT_MS = 1000;

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};

void add_top_frame_script(WebKitUserContentManager* manager, char const* source, char const* world) {
    auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
        world != nullptr ? webkit_user_script_new_for_world(source, frames, time, world, nullptr, nullptr)
                         : webkit_user_script_new(source, frames, time, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

// The statement of both channel scripts that takes the window's request limit and refusal text,
// so that the page's side and the bridge refuse by the same number, with the same words.
constexpr std::string_view LIMITS_PLACEHOLDER = "VREL_CHANNEL_LIMITS_JSON;";

std::string with_channel_limits(std::string_view source) {
    static std::string const limits =
        nlohmann::json{{"maxRequestBytes", MAX_REQUEST_BYTES}, {"requestTooLargeText", REQUEST_TOO_LARGE_TEXT}}.dump() +
        ";";
    std::string script(source);
    auto const at = script.find(LIMITS_PLACEHOLDER);
    check(at != std::string::npos);
    script.replace(at, LIMITS_PLACEHOLDER.size(), limits);
    return script;
}

glib::GObjectPtr<WebKitUserContentManager> channel_content_manager() {
    static std::string const bridge = with_channel_limits(scripts::BRIDGE_JS);
    static std::string const page_api = with_channel_limits(scripts::PAGE_API_JS);
    auto manager = glib::adopt(webkit_user_content_manager_new());
    check(webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), MESSAGE_HANDLER,
                                                                                 BRIDGE_WORLD) == TRUE);
    add_top_frame_script(manager.get(), bridge.c_str(), BRIDGE_WORLD);
    // The page world is WebKit's default world (no name).
    add_top_frame_script(manager.get(), page_api.c_str(), nullptr);
    return manager;
}

// A request as the bridge posts it: one string, the argument object's JSON text, a line feed and
// the command name. JSON text as JSON.stringify writes it holds no line feed, so the first one ends
// it, and the name is the whole rest, whatever it holds. One string crosses from the page to the
// window faster than an object, whose properties would have to be read one by one here.
// The two parts are views into the string's bytes, which the message owns: nothing is copied
// before the request's size has been checked.
struct ChannelMessage {
    glib::GBytesPtr bytes;
    std::string_view command;
    std::string_view arguments;
};

// The string's length as the page wrote it, in UTF-16 code units, read without converting it.
std::optional<std::size_t> utf16_units(JSCValue* message) {
    auto length = glib::adopt(jsc_value_object_get_property(message, "length"));
    if (!length || !jsc_value_is_number(length.get()))
        return std::nullopt;
    return static_cast<std::size_t>(jsc_value_to_double(length.get()));
}

// The whole string, or the refusal to answer. Its size is checked before its bytes are made: a
// string of more code units than the limit has at least as many bytes. It is read by its length,
// as a page's string may hold a NUL ("read_session\0" must not be taken for "read_session"), and
// it must have come out of the conversion whole: the engine's UTF-8 ends at the first lone
// surrogate, so "read_session\uD800" would arrive as "read_session". The bridge sends none; a text
// shorter than the page's is refused, never read as another request.
Result<ChannelMessage> read_message(JSCValue* message) {
    if (!jsc_value_is_string(message))
        return fail(INVALID_REQUEST_TEXT);
    auto const units = utf16_units(message);
    if (!units)
        return fail(INVALID_REQUEST_TEXT);
    // The line feed between the two parts does not count.
    if (*units > MAX_REQUEST_BYTES + 1)
        return fail(REQUEST_TOO_LARGE_TEXT);
    glib::GBytesPtr bytes(jsc_value_to_string_as_bytes(message));
    if (!bytes)
        return fail(INVALID_REQUEST_TEXT);
    gsize size = 0;
    auto const* data = static_cast<char const*>(g_bytes_get_data(bytes.get(), &size));
    std::string_view text(data != nullptr ? data : "", size);
    if (utf16_length(text) != *units)
        return fail(INVALID_REQUEST_TEXT);
    auto const end_of_arguments = text.find('\n');
    if (end_of_arguments == std::string_view::npos)
        return fail(INVALID_REQUEST_TEXT);
    auto const command = text.substr(end_of_arguments + 1);
    auto const arguments = text.substr(0, end_of_arguments);
    if (command.size() + arguments.size() > MAX_REQUEST_BYTES)
        return fail(REQUEST_TOO_LARGE_TEXT);
    return ChannelMessage{std::move(bytes), command, arguments};
}

} // namespace

// The signal trampolines: each casts its user data and forwards to a typed handler.
struct DesktopViewSignals {
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_script_message(message, reply);
        return TRUE;
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_load_changed(event);
    }

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error,
                                   gpointer self) noexcept {
        return static_cast<DesktopView*>(self)->handle_load_failed(failing_uri, error) ? TRUE : FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_create(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return nullptr; // no view is ever created for a page
    }

    static void on_title(GObject*, GParamSpec*, gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_title_changed();
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_web_process_terminated();
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) noexcept {
        return static_cast<DesktopView*>(self)->handle_decide_policy(decision, type) ? TRUE : FALSE;
    }

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
        static_cast<DesktopView*>(self)->handle_button_press(*event);
        return FALSE; // the page still receives the press
    }
};

DesktopView::DesktopView(CommandRouting const& routing, DesktopEvents& events, ViewId view)
    : m_routing(routing), m_events(events), m_id(view), m_label(view_label(view)) {}

std::unique_ptr<DesktopView> DesktopView::create(WebContext const& context, CommandRouting const& routing,
                                                 DesktopEvents& events, ViewId id) {
    assert_main_thread();
    std::unique_ptr<DesktopView> view(new DesktopView(routing, events, id));
    view->m_cancellable = glib::adopt(g_cancellable_new());
    view->m_content_manager = channel_content_manager();
    view->m_view = glib::adopt_floating(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                                                     "user-content-manager",
                                                                     view->m_content_manager.get(), nullptr)));
    // No back/forward cache: a document restored from it keeps its page-side `listen` handlers,
    // but the committed load clears the view's listeners, so it would never receive an event
    // again. Going back or forward loads the document anew and it subscribes again.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view->m_view.get()), FALSE);
    view->connect_signals();
    return view;
}

DesktopView::~DesktopView() {
    // A frame still awaited is nobody's any more.
    g_cancellable_cancel(m_cancellable.get());
    // Disconnect first, so that no signal reaches a half-destroyed view.
    m_message_signal.disconnect();
    m_load_signal.disconnect();
    m_policy_signal.disconnect();
    m_press_signal.disconnect();
    m_failed_signal.disconnect();
    m_create_signal.disconnect();
    m_title_signal.disconnect();
    m_terminated_signal.disconnect();
}

void DesktopView::connect_signals() {
    m_message_signal = glib::SignalConnection(
        m_content_manager.get(), g_signal_connect(m_content_manager.get(), MESSAGE_SIGNAL,
                                                  G_CALLBACK(DesktopViewSignals::on_script_message), this));
    m_load_signal = glib::SignalConnection(
        m_view.get(), g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(DesktopViewSignals::on_load_changed), this));
    m_policy_signal = glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "decide-policy",
                                                                            G_CALLBACK(DesktopViewSignals::on_decide_policy), this));
    m_press_signal = glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "button-press-event",
                                                                           G_CALLBACK(DesktopViewSignals::on_button_press), this));
    m_failed_signal = glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "load-failed",
                                                                            G_CALLBACK(DesktopViewSignals::on_load_failed), this));
    m_create_signal = glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "create",
                                                                            G_CALLBACK(DesktopViewSignals::on_create), this));
    m_title_signal = glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "notify::title",
                                                                           G_CALLBACK(DesktopViewSignals::on_title), this));
    m_terminated_signal =
        glib::SignalConnection(m_view.get(), g_signal_connect(m_view.get(), "web-process-terminated",
                                                              G_CALLBACK(DesktopViewSignals::on_web_process_terminated), this));
}

GtkWidget* DesktopView::widget() const noexcept { return GTK_WIDGET(m_view.get()); }

void DesktopView::load(std::string const& url) {
    assert_main_thread();
    m_held_loads.push_back(url);
    start_held_loads();
}

// Once the view's next page is under way, WebKit draws no new frame of the page it shows until
// that next page commits: a load started before the warm page has loaded would leave the view
// blank, and one started before its first frame is drawn would leave whatever was there before
// (nothing, or the window's grey) for as long as the next page takes. So loads wait while the warm
// page loads, and then, in a view on screen, for its first frame, at most FIRST_FRAME_WAIT_MS. The
// frame is usually drawn long before anyone asks for a load: the view is shown from the start.
void DesktopView::start_held_loads() {
    if (m_warm_loading)
        return;
    if (m_awaiting_frame && gtk_widget_get_mapped(widget())) {
        if (!m_held_loads.empty() && !m_frame_due.active())
            m_frame_due = glib::SourceId(g_timeout_add(
                FIRST_FRAME_WAIT_MS,
                [](gpointer self) noexcept -> gboolean {
                    auto* view = static_cast<DesktopView*>(self);
                    view->m_frame_due.forget();
                    view->end_frame_wait();
                    return G_SOURCE_REMOVE;
                },
                this));
        return;
    }
    m_frame_due.reset();
    for (auto const& url : std::exchange(m_held_loads, {}))
        webkit_web_view_load_uri(m_view.get(), url.c_str());
}

void DesktopView::await_first_frame() {
    m_awaiting_frame = true;
    webkit_web_view_call_async_javascript_function(
        m_view.get(), FRAME_DRAWN_JS, -1, nullptr, BRIDGE_WORLD, "vrel-desktop-first-frame.js", m_cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) noexcept {
            GError* raw_error = nullptr;
            glib::GObjectPtr<JSCValue> drawn(
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
            glib::GErrorPtr error(raw_error);
            // Cancelled: the view is gone. Any other outcome (drawn, or a page that can no
            // longer run the script) ends the wait.
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            static_cast<DesktopView*>(self)->end_frame_wait();
        },
        this);
}

void DesktopView::end_frame_wait() {
    m_awaiting_frame = false;
    start_held_loads();
}

void DesktopView::warm_up(std::string const& url) {
    assert_main_thread();
    m_warm_url = url;
    m_warm_loading = true;
    webkit_web_view_load_uri(m_view.get(), url.c_str());
}

// The warm page has loaded, failed, or lost its web process: the loads asked for meanwhile start,
// in their order, as they would have on a view that was never warmed; after the page's first
// frame when it is in the view (start_held_loads).
void DesktopView::end_warm_load(bool in_view) {
    m_warm_loading = false;
    if (in_view)
        await_first_frame();
    start_held_loads();
}

void DesktopView::take_warm_page() {
    assert_main_thread();
    if (!withheld())
        return;
    auto const url = std::exchange(m_warm_url, {});
    if (std::exchange(m_warm_lost, false))
        return load(url);
    guarded("take-warm-page", [&] {
        if (std::exchange(m_warm_committed, false))
            handle_load_committed();
        char const* title = webkit_web_view_get_title(m_view.get());
        if (title != nullptr && *title != '\0')
            m_events.title_changed(m_id, title);
    });
}

void DesktopView::add_initialization_script(std::string const& source) {
    assert_main_thread();
    add_top_frame_script(m_content_manager.get(), source.c_str(), nullptr);
}

void DesktopView::handle_script_message(JSCValue* message, WebKitScriptMessageReply* script_reply) {
    // Read and size-checked before anything copies the text: a page must not make any thread
    // parse megabytes.
    auto const request = read_message(message);
    auto reply = CommandReply::create(request ? std::string(request->command) : "", script_reply,
                                      jsc_value_get_context(message));
    try {
        if (!request)
            return reply.reject(request.error().text);
        // The command's row, looked up once, with its permission checked here on the main thread.
        auto admitted = m_routing.admit(request->command, m_label, m_committed_url);
        if (!admitted)
            return reply.reject(admitted.error().text);
        CommandRow const& row = **admitted;
        IncomingCommand incoming{std::string(request->command), std::string(request->arguments), m_id, reply};
        if (is_shell_row(row))
            return run_framework_command(std::move(incoming));
        if (!m_routing.invoke(row, std::move(incoming)))
            reply.reject(m_routing.not_found_text(request->command));
    } catch (...) {
        // Nothing may unwind into WebKit; the page still gets its one answer.
        reply.reject("Command " + reply.command() + " failed");
    }
}

void DesktopView::run_framework_command(IncomingCommand command) {
    if (command.command == EVENT_LISTEN_COMMAND)
        listen(command);
    else if (command.command == EVENT_UNLISTEN_COMMAND)
        unlisten(command);
    else
        start_dragging(command);
}

void DesktopView::listen(IncomingCommand const& command) {
    auto json = parse_arguments(command.arguments_json);
    Arguments arguments(command.command, json);
    auto event = arguments.text("event");
    if (!event || event->empty())
        return command.reply.reject(invalid_argument_text(command.command, "event"));
    auto id = ++m_last_listener_id;
    m_listeners.emplace(id, std::move(*event));
    command.reply.resolve(std::to_string(id));
}

void DesktopView::unlisten(IncomingCommand const& command) {
    auto json = parse_arguments(command.arguments_json);
    Arguments arguments(command.command, json);
    auto event = arguments.text("event");
    if (!event)
        return command.reply.reject(event.error().text);
    auto id = arguments.unsigned64("eventId");
    if (!id)
        return command.reply.reject(id.error().text);
    // Unlistening twice, or an id of another event, changes nothing.
    auto found = m_listeners.find(*id);
    if (found != m_listeners.end() && found->second == *event)
        m_listeners.erase(found);
    command.reply.resolve("null");
}

void DesktopView::start_dragging(IncomingCommand const& command) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget());
    if (m_last_press && GTK_IS_WINDOW(toplevel) && gtk_widget_is_toplevel(toplevel))
        gtk_window_begin_move_drag(GTK_WINDOW(toplevel), static_cast<gint>(m_last_press->button),
                                   m_last_press->x_root, m_last_press->y_root, m_last_press->time);
    command.reply.resolve("null");
}

bool DesktopView::listens_to(std::string_view event) const {
    for (auto const& [id, name] : m_listeners)
        if (name == event)
            return true;
    return false;
}

namespace {

// The payload as a GVariant string that holds the text itself, neither copied nor checked again: a
// tab list's payload may be megabytes long and is emitted on the main thread. A trusted GVariant
// string must be UTF-8 with its NUL, which the checked text is; a text that is not UTF-8 is no JSON
// text of ours and gives none.
GVariant* payload_variant(std::string&& payload_json) {
    if (!g_utf8_validate_len(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr))
        return nullptr;
    auto* text = new std::string(std::move(payload_json));
    glib::GBytesPtr bytes(g_bytes_new_with_free_func(text->c_str(), text->size() + 1,
                                                     [](gpointer owned) { delete static_cast<std::string*>(owned); },
                                                     text));
    return g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes.get(), TRUE);
}

} // namespace

void DesktopView::emit(std::string const& event, std::string payload_json) {
    assert_main_thread();
    if (!listens_to(event))
        return;
    GVariant* payload = payload_variant(std::move(payload_json));
    if (payload == nullptr)
        return;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", payload);
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
    webkit_web_view_call_async_javascript_function(m_view.get(), scripts::DELIVER_EVENT_JS, -1, arguments, BRIDGE_WORLD,
                                                   "vrel-desktop-event.js", nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
}

namespace {

// Schemes whose addresses the engine itself loads: the web's and the embedded pages'.
bool engine_shows_scheme(char const* uri) {
    glib::GCharPtr scheme(g_uri_parse_scheme(uri));
    if (!scheme)
        return true; // not an absolute address: the engine resolves or refuses it itself
    glib::GCharPtr lower(g_ascii_strdown(scheme.get(), -1));
    std::string_view name(lower.get());
    constexpr std::string_view SHOWN[] = {"http", "https", "about", "data", "blob", "javascript", "file", LOCAL_SCHEME};
    return std::ranges::find(SHOWN, name) != std::end(SHOWN);
}

} // namespace

std::string DesktopView::engine_uri() const {
    char const* uri = webkit_web_view_get_uri(m_view.get());
    return uri != nullptr ? uri : "";
}

// Nothing thrown by the handlers may unwind into WebKit (guarded_callback.h): a failed handler
// counts as a refusal where there is an answer to give, and as nothing otherwise.
void DesktopView::handle_load_changed(int event) {
    // The stages of the warm page's own load are never told (take_warm_page); its commit is, once
    // the view has been taken.
    if (m_warm_loading) {
        if (event == WEBKIT_LOAD_COMMITTED) {
            m_warm_in_view = true;
            if (withheld())
                m_warm_committed = true;
            else
                guarded("load-changed", [&] { handle_load_committed(); });
        } else if (event == WEBKIT_LOAD_FINISHED) {
            end_warm_load(std::exchange(m_warm_in_view, false));
        }
        return;
    }
    if (withheld())
        return;
    guarded("load-changed", [&] {
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            m_load_reported = true;
            m_events.load_changed(m_id, LoadEvent::Started, engine_uri(), ++m_navigation_id);
            return;
        case WEBKIT_LOAD_COMMITTED:
            handle_load_committed();
            if (m_load_reported)
                m_events.load_changed(m_id, LoadEvent::Committed, engine_uri(), m_navigation_id);
            return;
        case WEBKIT_LOAD_FINISHED:
            if (std::exchange(m_load_reported, false))
                m_events.load_changed(m_id, LoadEvent::Finished, engine_uri(), m_navigation_id);
            return;
        }
    });
}

// A failed load leaves the page shown as it was: WebKit's error page would take the failed
// address as its own, with this view's scripts and channel at that origin, and a page that
// never loads is the load watchdog's to replace.
bool DesktopView::handle_load_failed(char const* failing_uri, GError const* error) {
    if (m_warm_loading || withheld()) {
        m_warm_in_view = false;
        return true;
    }
    // The engine cannot show this address in any frame (a mailto: or tel: link, an unknown
    // scheme): the top frame asked for it (a view reports only its top frame's loads), so it is
    // put to DesktopEvents like any navigation, whose handler decides where it goes.
    if (error != nullptr && g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
        guarded("load-failed", [&] {
            m_events.navigation_requested(m_id, failing_uri != nullptr ? failing_uri : "",
                                          NavigationSource{.top_frame = true});
        });
    }
    return true;
}

void DesktopView::handle_load_committed() {
    m_committed_url = engine_uri();
    // A new document starts without listeners.
    m_listeners.clear();
    if (m_commit_observer)
        m_commit_observer(*this);
}

bool DesktopView::handle_decide_policy(WebKitPolicyDecision* decision, int type) {
    if (withheld())
        return decide_warm_policy(decision, type);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return handle_response_policy(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return handle_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return false;
    // A link with a target or a middle click: reported, and never a window.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    webkit_policy_decision_ignore(decision);
    guarded("decide-policy", [&] { m_events.new_window_requested(m_id, uri != nullptr ? uri : ""); });
    return true;
}

// Until the view is taken, its warm page is the one page it shows: that page's own load goes ahead
// (WebKit's default), and everything else is refused untold: a link dropped on the view, or a
// window the page would open. Frames are refused too; the warm page has none.
bool DesktopView::decide_warm_policy(WebKitPolicyDecision* decision, int type) {
    char const* uri = nullptr;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    }
    if (uri != nullptr && m_warm_url == uri)
        return false;
    webkit_policy_decision_ignore(decision);
    return true;
}

// Navigation actions come for every frame without saying which, so addresses the engine can show
// are decided when their response arrives (below). An address it can never show (a mailto: or
// tel: link, another application's scheme) has no response: it is put to DesktopEvents now,
// before the engine starts a load that could only fail, with whether a person's click or key
// started it, since the frame that asked may be any of the page's.
bool DesktopView::handle_navigation_action(WebKitNavigationPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || engine_shows_scheme(uri))
        return false;
    NavigationSource source{.top_frame = false,
                            .user_gesture = webkit_navigation_action_is_user_gesture(action) == TRUE};
    NavigationDecision const answer = guarded("decide-policy", NavigationDecision::Refuse,
                                              [&] { return m_events.navigation_requested(m_id, uri, source); });
    if (answer == NavigationDecision::Allow)
        return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// The top frame's document is about to be replaced by this response: the navigation is put to
// DesktopEvents at its final address (after any redirects). A refused one is dropped before
// anything of it is shown, and the document shown stays.
bool DesktopView::handle_response_policy(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision))
        return false;
    char const* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    NavigationDecision const answer = guarded("decide-policy", NavigationDecision::Refuse, [&] {
        return m_events.navigation_requested(m_id, uri != nullptr ? uri : "", NavigationSource{.top_frame = true});
    });
    if (answer == NavigationDecision::Allow)
        return false; // WebKit's default: shown when it can be
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// window.open: reported, and no view is created (the caller answers null to WebKit).
void DesktopView::handle_create(char const* uri) {
    if (withheld())
        return;
    guarded("create", [&] { m_events.new_window_requested(m_id, uri != nullptr ? uri : ""); });
}

void DesktopView::handle_title_changed() {
    // The warm page's title is told when the view is taken.
    if (withheld())
        return;
    char const* title = webkit_web_view_get_title(m_view.get());
    guarded("notify::title", [&] { m_events.title_changed(m_id, title != nullptr ? title : ""); });
}

void DesktopView::handle_web_process_terminated() {
    // No page is left to draw a frame: what waited for one goes ahead.
    m_awaiting_frame = false;
    m_warm_in_view = false;
    if (m_warm_loading)
        end_warm_load(false);
    else
        start_held_loads();
    // A warm page not taken yet served nobody: its owner gets it loaded anew.
    if (withheld()) {
        m_warm_lost = true;
        m_warm_committed = false;
        return;
    }
    guarded("web-process-terminated", [&] { m_events.web_process_ended(m_id); });
}

void DesktopView::handle_button_press(GdkEventButton const& event) {
    if (event.type != GDK_BUTTON_PRESS)
        return;
    m_last_press = ButtonPress{event.button, static_cast<int>(event.x_root), static_cast<int>(event.y_root), event.time};
}

} // namespace vrel::shell
