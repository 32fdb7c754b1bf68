#include "shell/view_channel.h"

#include "core/channel/arguments.h"
#include "core/util/utf8.h"
#include "shell/embedded_scripts.h"
#include "shell/main_thread.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace vrel::shell {

namespace {

// The name of the bridge's message handler; bridge.js uses the same.
constexpr char MESSAGE_HANDLER[] = "vrelDesktop";
constexpr char MESSAGE_SIGNAL[] = "script-message-with-reply-received::vrelDesktop";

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

// The payload as a GVariant string that holds the text itself, neither copied nor checked again: a
// tab list's payload may be megabytes long and is emitted on the main thread. A trusted GVariant
// string must be UTF-8 with its NUL, which the checked text is; a text that is not UTF-8 is no JSON
// text of ours and gives none.
GVariant* payload_variant(std::string&& payload_json) {
    if (!g_utf8_validate_len(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr))
        return nullptr;
    // The bytes own the text from here on and drop it with their last reference.
    auto text = std::make_unique<std::string>(std::move(payload_json));
    auto const* data = text->c_str();
    auto const size = text->size() + 1;
    glib::GBytesPtr bytes(g_bytes_new_with_free_func(
        data, size, [](gpointer owned) { std::unique_ptr<std::string>(static_cast<std::string*>(owned)).reset(); },
        text.release()));
    return g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes.get(), TRUE);
}

} // namespace

// The signal trampolines: each casts its user data and forwards to a typed handler.
struct ViewChannelSignals {
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer self) noexcept {
        static_cast<ViewChannel*>(self)->handle_script_message(message, reply);
        return TRUE;
    }

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
        static_cast<ViewChannel*>(self)->handle_button_press(*event);
        return FALSE; // the page still receives the press
    }
};

glib::GObjectPtr<WebKitUserContentManager> ViewChannel::new_content_manager() {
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

ViewChannel::ViewChannel(CommandRouting const& routing, ViewId view, WebKitWebView* web_view,
                         glib::GObjectPtr<WebKitUserContentManager> content_manager)
    : m_routing(routing), m_id(view), m_label(view_label(view)), m_view(web_view),
      m_content_manager(std::move(content_manager)) {
    connect_signals();
}

void ViewChannel::connect_signals() {
    m_message_signal = glib::SignalConnection(
        m_content_manager.get(), g_signal_connect(m_content_manager.get(), MESSAGE_SIGNAL,
                                                  G_CALLBACK(ViewChannelSignals::on_script_message), this));
    m_press_signal = glib::SignalConnection(
        m_view, g_signal_connect(m_view, "button-press-event", G_CALLBACK(ViewChannelSignals::on_button_press), this));
}

void ViewChannel::document_committed(std::string url) {
    m_committed_url = std::move(url);
    m_listeners.clear();
}

void ViewChannel::add_initialization_script(std::string const& source) {
    assert_main_thread();
    add_top_frame_script(m_content_manager.get(), source.c_str(), nullptr);
}

void ViewChannel::handle_script_message(JSCValue* message, WebKitScriptMessageReply* script_reply) {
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

void ViewChannel::run_framework_command(IncomingCommand command) {
    if (command.command == EVENT_LISTEN_COMMAND)
        listen(command);
    else if (command.command == EVENT_UNLISTEN_COMMAND)
        unlisten(command);
    else
        start_dragging(command);
}

void ViewChannel::listen(IncomingCommand const& command) {
    auto json = parse_arguments(command.arguments_json);
    Arguments arguments(command.command, json);
    auto event = arguments.text("event");
    if (!event || event->empty())
        return command.reply.reject(invalid_argument_text(command.command, "event"));
    auto id = ++m_last_listener_id;
    m_listeners.emplace(id, std::move(*event));
    command.reply.resolve(std::to_string(id));
}

void ViewChannel::unlisten(IncomingCommand const& command) {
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

void ViewChannel::start_dragging(IncomingCommand const& command) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
    if (m_last_press && GTK_IS_WINDOW(toplevel) && gtk_widget_is_toplevel(toplevel))
        gtk_window_begin_move_drag(GTK_WINDOW(toplevel), static_cast<gint>(m_last_press->button),
                                   m_last_press->x_root, m_last_press->y_root, m_last_press->time);
    command.reply.resolve("null");
}

bool ViewChannel::listens_to(std::string_view event) const {
    for (auto const& [id, name] : m_listeners)
        if (name == event)
            return true;
    return false;
}

void ViewChannel::emit(std::string const& event, std::string payload_json) {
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
    webkit_web_view_call_async_javascript_function(m_view, scripts::DELIVER_EVENT_JS, -1, arguments, BRIDGE_WORLD,
                                                   "vrel-desktop-event.js", nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
}

void ViewChannel::handle_button_press(GdkEventButton const& event) {
    if (event.type != GDK_BUTTON_PRESS)
        return;
    m_last_press = ButtonPress{event.button, static_cast<int>(event.x_root), static_cast<int>(event.y_root), event.time};
}

} // namespace vrel::shell
