#pragma once
// The way down from core to the window, the web views, the person and the system: four narrow
// seams, each holding only the calls the program makes. The GTK shell implements them
// (src/shell/shell_host.h); tests use FakeHost (src/platform/fake/fake_host.h), which records every
// call. The way back up is DesktopEvents (desktop_events.h).
//
// Threads. The tab and window logic runs on the main thread and calls the view and window seams
// there directly: they never wait. A command task that runs such logic posts one step to the main
// thread and waits for its result there (WindowHost::run_on_main_and_wait, through
// run_on_main_thread in core/ground/main_thread_step.h), the one round trip of the command. Whatever
// waits for a person or another process (the question dialog) is asked from the blocking pool. Each
// method states where it may be called; the shell checks the main-thread ones.
//
// Locks. No lock is held across a call on the main thread: the `tab_state` lock of Tabs in
// particular is always released first (see core/ground/states.h). A worker may hold the `action_lock`
// of Tabs or the `sequence` lock of Workspace while it waits for its step.
//
// Views are named by their ids (ViewId); the labels the pages see stay at the shell's channel edge.
//
// Errors. A failure is a text. The shell's texts are its own; core usually replaces them with the
// fixed text its command answers (for example "Não foi possível atualizar as abas").

#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <concepts>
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

// A child web view of the main window (the tab web view), which the window lays out under the tab
// bar, filling the rest of it.
struct ChildViewOptions {
    ViewId view = ViewId::Tab;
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

// The program's web views: the tab bar in the main window, and the tab web view under it. Each call
// on a view that does not exist (not created yet, or gone with the window) fails.
class ViewHost {
public:
    virtual ~ViewHost() = default;

    // Main thread. Creates the child web view `options.view` in the main window and starts loading
    // its first page. Fails when it exists already or the window is gone. A shell that made this
    // view ahead with the same page and script hands it over with its page as it stands: what the
    // page did is told during this call, as DesktopEvents would have told it had the page loaded
    // now (its title; committed_url answers its address from then on).
    virtual Result<void> create_child_view(ChildViewOptions options) = 0;
    // Main thread. Whether the web view exists now.
    virtual bool exists(ViewId view) = 0;
    // Main thread. Each is carried out at once (a navigation starts; nothing waits for its load).
    virtual Result<void> navigate(ViewId view, std::string url) = 0;
    virtual Result<void> show(ViewId view) = 0;
    virtual Result<void> hide(ViewId view) = 0;
    virtual Result<void> focus(ViewId view) = 0;
    // Main thread. Sends the event `event` with the JSON text `payload_json` to the page of the
    // view (its listeners, if it has any).
    virtual Result<void> emit(ViewId view, std::string_view event, std::string payload_json) = 0;
    // Main thread; never waits. Evaluates `script` in the page world of the view's top frame:
    // `done` gets, once and on the main thread, the script's value as JSON text ("null" for
    // undefined and null) or the engine's error text. A failure known at once may come inside this
    // call (the shell's once the main loop has ended, when no later turn of the loop would run it;
    // the fake's always), so the caller holds nothing across the call that `done` takes.
    virtual void evaluate_script(ViewId view, std::string script,
                                 std::move_only_function<void(Result<std::string>)> done) = 0;
    // Any thread; never waits. The URL of the document committed in the view, as the engine reports
    // it (an empty text, or a failure, when there is none).
    virtual Result<std::string> committed_url(ViewId view) = 0;
};

// The main window "quivra", the program's one window, and the main loop it runs on. Window calls
// fail when the window is gone.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Main thread. Whether the main window is open.
    virtual bool is_open() = 0;
    virtual Result<void> set_title(std::string title) = 0;
    // Main thread. The window states as the window system reports them, and requests to change
    // them (carried out by the window system later; nothing waits for them to take effect).
    virtual Result<void> minimize() = 0;
    virtual Result<bool> maximized() = 0;
    virtual Result<void> set_maximized(bool maximized) = 0;
    virtual Result<bool> fullscreen() = 0;
    virtual Result<void> set_fullscreen(bool fullscreen) = 0;
    // Main thread. Asks the window to close, as its close button would (DesktopEvents::
    // close_requested decides). Never waits for the close itself.
    virtual Result<void> request_close() = 0;
    // Main thread. Pops up a menu with `items`, in order, over the window at the pointer. A chosen
    // item arrives later as DesktopEvents::menu_item_chosen.
    virtual Result<void> pop_up_menu(std::vector<MenuItem> items) = 0;
    // Main thread. Whether the window has window decorations, and the number of web-view windows:
    // windows that hold no web view but their own.
    virtual Result<bool> decorated() = 0;
    virtual Result<std::size_t> web_view_window_count() = 0;

    // Any thread; never waits. Asks the main loop to end; the process then exits with `code`.
    virtual void request_exit(int code) = 0;
    // Any thread; never waits. Runs `task` once on the main thread, later. Fails when the loop has
    // ended.
    virtual Result<void> run_on_main(std::move_only_function<void()> task) = 0;
    // A worker or the blocking pool: runs `step` once on the main thread and returns when it has
    // run. Fails, and `step` never runs, when the loop has ended. On the main thread itself `step`
    // runs at once.
    virtual Result<void> run_on_main_and_wait(std::move_only_function<void()> step) = 0;
};

// What the person is told or asked.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Any thread; never waits. A message dialog titled "Vrel Quivra — Atualizações" with one OK
    // button, of its own (not modal), showing `text` whole; any number may be open at once.
    // Dropped silently when the main loop has already ended.
    virtual void show_message(std::string text, MessageKind kind) = 0;
    // The blocking pool only (never the main thread, never a worker): shows a question and waits
    // for the person's answer.
    virtual Result<bool> ask_question(Question question) = 0;
};

// The system around the program.
class SystemHost {
public:
    virtual ~SystemHost() = default;

    // Main thread; never waits. Opens `url` with the system's default handler: `done` gets the
    // outcome later, on the main thread.
    virtual void open_with_system(std::string url, std::move_only_function<void(Result<void>)> done) = 0;
    // Any thread. Process ids of the web engine's own helper processes (web, network, GPU) of this
    // program, read from /proc.
    virtual Result<std::vector<std::uint32_t>> engine_process_ids() = 0;
};

// The four seams together, as the App holds them. Built from one object that implements all four
// (the shell's, the fake), or from four.
struct Host {
    ViewHost& views;
    WindowHost& window;
    DialogHost& dialogs;
    SystemHost& system;

    Host(ViewHost& views_, WindowHost& window_, DialogHost& dialogs_, SystemHost& system_)
        : views(views_), window(window_), dialogs(dialogs_), system(system_) {}

    template <typename AllSeams>
        requires std::derived_from<AllSeams, ViewHost> && std::derived_from<AllSeams, WindowHost> &&
                 std::derived_from<AllSeams, DialogHost> && std::derived_from<AllSeams, SystemHost>
    Host(AllSeams& all) : Host(static_cast<ViewHost&>(all), all, all, all) {}
};

} // namespace vrel
