#pragma once
// How command bodies reach the window and the web views. The GTK shell implements it; tests use
// FakeHost (src/platform/fake/fake_host.h), which records every call.
//
// Threads. Any thread may call any method. The shell carries each one out on the main thread:
// called on the main thread it runs at once; called elsewhere it is posted to the main loop.
// Methods that return a value (or a Result) wait until the main thread has carried them out,
// so only worker threads and the program's own threads may call them from off the main thread;
// the main thread never waits for a worker. `show_message`, `request_exit`, `open_with_system`,
// `evaluate_script` and `run_on_main` never wait.
//
// The way back up, from the window and the views to core, is DesktopEvents (desktop_events.h).
//
// Locks. No core lock is held across a Host call: the `tab_state` lock of Tabs in particular is
// always released first (see core/app/states.h).
//
// Errors. A failure is a text. The shell's texts are its own; command bodies usually replace them
// with the fixed text their command answers (for example "Não foi possível atualizar as abas").

#include "core/util/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrel {

// What the shell answers for an operation it cannot carry out where it is asked (a question on the
// main thread).
inline constexpr char HOST_OPERATION_UNAVAILABLE[] = "Operação de janela indisponível";

enum class MessageKind { Information, Error };

// A child web view of the main window (the tab web view "tab-0"), which the window lays out under
// the tab bar, filling the rest of it.
struct ChildViewOptions {
    std::string label;                                   // the new view's label, e.g. "tab-0"
    std::string window_label;                            // the window that holds it, e.g. "quivra"
    std::string url;                                     // first page
    std::optional<std::filesystem::path> data_directory; // absent: the shell's default
    std::string initialization_script;                   // added to every top-frame document
};

// One item of a pop-up menu; its activation reaches DesktopEvents::menu_item_chosen with `id`.
struct MenuItem {
    std::string id;
    std::string text;
    std::string accelerator; // shown beside the text; empty for none
    bool operator==(MenuItem const&) const = default;
};

// A blocking question with two buttons; the answer is true when the accepting button was chosen.
struct Question {
    std::string title;
    std::string text;
    std::string accept_label;
    std::string cancel_label;
    MessageKind kind = MessageKind::Information;
};

class Host {
public:
    virtual ~Host() = default;

    // URL of the document committed in the web view `label`. Fails when no such view exists (or
    // it has been closed) or when the engine reports no URL for it. The text is the URL as the
    // engine reports it; callers parse it (an empty text counts as no URL).
    virtual Result<std::string> view_url(std::string_view label) = 0;

    // Sends the event `event` with the JSON text `payload_json` to every window and web view
    // labelled `label`. Fails when it could not be delivered (no such label, view gone).
    virtual Result<void> emit(std::string_view label, std::string_view event, std::string payload_json) = 0;

    // A message dialog titled "Vrel Quivra — Atualizações" with one OK button, of its own (not
    // modal), showing `text` whole. Never waits for the user; any number may be open at once.
    // Dropped silently when the main loop has already ended.
    virtual void show_message(std::string text, MessageKind kind) = 0;

    // Asks the main loop to end; the process then exits with `code`. Never waits.
    virtual void request_exit(int code) = 0;

    virtual Result<void> create_child_view(ChildViewOptions options) = 0;
    // Whether a web view `label` exists (a window's own view included).
    virtual bool has_view(std::string_view label) = 0;
    virtual Result<void> navigate_view(std::string_view label, std::string url) = 0;
    virtual Result<void> show_view(std::string_view label) = 0;
    virtual Result<void> hide_view(std::string_view label) = 0;
    virtual Result<void> focus_view(std::string_view label) = 0;
    virtual Result<void> close_view(std::string_view label) = 0;
    // Asks the window `label` to close, as its close button would (DesktopEvents::close_requested
    // decides). Never waits for the close itself.
    virtual Result<void> close_window(std::string_view label) = 0;
    virtual Result<void> set_window_title(std::string_view label, std::string title) = 0;
    // Whether the window that holds the web view `label` has window decorations.
    virtual Result<bool> window_decorated(std::string_view label) = 0;
    // Window states of the window `label`, as the window system reports them, and requests to change
    // them (carried out by the window system later; nothing waits for them to take effect).
    virtual Result<void> minimize_window(std::string_view label) = 0;
    virtual Result<bool> window_maximized(std::string_view label) = 0;
    virtual Result<void> set_window_maximized(std::string_view label, bool maximized) = 0;
    virtual Result<bool> window_fullscreen(std::string_view label) = 0;
    virtual Result<void> set_window_fullscreen(std::string_view label, bool fullscreen) = 0;
    // Pops up a menu with `items`, in order, over the window `label` at the pointer. A chosen
    // item arrives later as DesktopEvents::menu_item_chosen.
    virtual Result<void> popup_menu(std::string_view label, std::vector<MenuItem> items) = 0;
    // Number of web-view windows: windows that hold no web view labelled other than themselves.
    virtual Result<std::size_t> count_web_view_windows() = 0;
    // Opens `url` with the system's default handler. Never waits: `done` gets the outcome later,
    // on the main thread.
    virtual void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) = 0;
    // Shows a blocking question and waits for the user's answer. Only on the blocking pool (see
    // core/app/states.h): never on the main thread, never on a worker.
    virtual Result<bool> ask_question(Question question) = 0;
    // Evaluates `script` in the page world of the top frame of the web view `label`. Never waits:
    // `done` gets, on the main thread, the script's value as JSON text ("null" for undefined and
    // null) or the engine's error text.
    virtual void evaluate_script(std::string_view label, std::string script,
                                 std::move_only_function<void(Result<std::string>)> done) = 0;
    // Runs `task` once on the main thread, later; never waits. Fails when the loop has ended.
    virtual Result<void> run_on_main(std::move_only_function<void()> task) = 0;
    // Process ids of the web engine's own helper processes (web, network, GPU) of this program.
    virtual Result<std::vector<std::uint32_t>> engine_process_ids() = 0;
};

} // namespace vrel
