/*
 * Runs the lease protocol of the web system's workspace page and the commands built on it.
 * Connect, sync and disconnect each hold the `sequence` lock for their whole run, so only one of
 * them acts at a time. The atomic `lease` decides whether a call is current, and `connected`
 * decides whether tab actions go to the page. Accepted syncs and disconnects finish with one step
 * on the main thread that replaces the tab list. The observer turns a lost page into the same
 * release, done by a worker task.
 */
#include "core/tab/workspace.h"

#include "core/channel/command_arguments.h"
#include "core/config/identity.h"
#include "core/ground/diagnostic_line.h"
#include "core/ground/lock_order_check.h"
#include "core/ground/main_thread_step.h"
#include "core/ground/states.h"
#include "core/ground/unicode_text.h"
#include "core/tab/main_window.h"
#include "core/tab/tab_list.h"
#include "core/util/json_string.h"
#include "core/util/url_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace vrel {

namespace {

constexpr char JSON_NULL[] = "null";

bool is_id_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The length bounds the whole id, prefix included. "workspace-" alone is refused by the `<=` test,
// and a longer id may have at most 54 more bytes. "workspace-a1" passes, while "workspace-a_b"
// fails on '_'.
bool is_valid_front_tab_id(std::string_view id) {
    std::string_view const prefix = FRONT_TAB_ID_PREFIX;
    if (!id.starts_with(prefix) || id.size() <= prefix.size() || id.size() > FRONT_TAB_ID_MAX_BYTES)
        return false;
    return std::ranges::all_of(id.substr(prefix.size()), is_id_character);
}

// One pass, repeats found through a hash set: the checks run under the `sequence` lock, which
// every connect, sync and disconnect waits for, and a page may send many thousand tabs.
Result<void> validate_tabs(std::vector<FrontTab> const& tabs) {
    // The views point into the strings of `tabs`, which outlive the set. Reserving avoids
    // rehashing while many tabs are inserted.
    std::unordered_set<std::string_view> seen;
    seen.reserve(tabs.size());
    for (auto const& tab : tabs) {
        if (!is_valid_front_tab_id(tab.id) || count_characters(tab.title) > TAB_TITLE_MAX_CHARS)
            return fail(TABS_STATE_INVALID);
        // insert reports false for an id already seen, so the first repeat ends the check.
        if (!seen.insert(tab.id).second)
            return fail(TABS_STATE_INVALID);
    }
    return {};
}

Result<void> validate_active(FrontSnapshot const& snapshot) {
    // An active id "" would not match any tab here, since every accepted id carries the prefix.
    if (std::ranges::any_of(snapshot.tabs, [&](FrontTab const& tab) { return tab.id == snapshot.active; }))
        return {};
    // An empty selection is the page's "still opening" state: every tab must be loading then.
    if (snapshot.active.empty() && std::ranges::all_of(snapshot.tabs, &FrontTab::loading))
        return {};
    return fail(TAB_SELECTION_INVALID);
}

enum class SyncFocus { Unchanged, Moved, Failed };

// Main thread: the synced list replaces the tab list and is published; the focus goes to the page's
// view when the active id changed to a non-empty one.
Result<SyncFocus> put_synced_list_in_place(App& app, ViewId view, FrontSnapshot const& snapshot) {
    // The old active id is read before the list is replaced, so the comparison below is against
    // the list the bar showed until now.
    auto const previous_active = TRY(active_tab(app));
    TRY(replace_tabs(app, snapshot.tabs, snapshot.active, true));
    if (snapshot.active.empty() || snapshot.active == previous_active)
        return SyncFocus::Unchanged;
    // A failed focus does not undo the replacement: the new list stays in place.
    return app.views().focus(view) ? SyncFocus::Moved : SyncFocus::Failed;
}

} // namespace

// The lock lives only for this statement; the owner is returned as a copy of the optional.
std::optional<ViewId> workspace_owner(App& app) { return *workspace_state(app).owner_view.lock(); }

// Before the first connect the optional is empty and compares unequal to every view, so the answer
// is false.
bool is_workspace_owner(App& app, ViewId view) { return workspace_owner(app) == view; }

std::string workspace_command_json(std::string_view action, std::optional<std::string> const& id,
                                   std::optional<std::string> const& url) {
    // ordered_json keeps insertion order, so the payload always reads action, id, url in that
    // order.
    nlohmann::ordered_json command = nlohmann::ordered_json::object();
    command["action"] = std::string(action);
    // An absent id or url is written as JSON null, not left out of the object.
    command["id"] = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
    command["url"] = url ? nlohmann::ordered_json(*url) : nlohmann::ordered_json(nullptr);
    return compact_json(command);
}

Result<void> send_workspace_action(App& app, std::string_view action, std::optional<std::string> id,
                                   std::optional<std::string> url) {
    lock_order::assert_main_thread();
    // Checked before the owner because `owner_view` is never cleared: after a disconnect an owner
    // is still known, and only `connected` keeps the action from being emitted.
    if (!workspace_state(app).connected.load())
        return fail(WORKSPACE_NOT_CONNECTED);
    auto owner = workspace_owner(app);
    if (!owner)
        return fail(WORKSPACE_UNAVAILABLE);
    if (!app.views().emit(*owner, WORKSPACE_COMMAND_EVENT, workspace_command_json(action, id, url)))
        return fail(WORKSPACE_SEND_FAILED);
    return {};
}

bool workspace_list_in_place(App& app) {
    // Without `connected`, the list still counts as in place when the last synced list is still
    // shown, as after a reload whose new lease has not synced yet.
    if (workspace_state(app).connected.load())
        return true;
    return tabs_state(app).tab_state.lock()->workspace_ready;
}

bool holds_tab_list(App& app, ViewId view) { return workspace_owner(app) == view && workspace_list_in_place(app); }

Result<void> validate_front_snapshot(FrontSnapshot const& snapshot) {
    if (snapshot.tabs.empty())
        return fail(TAB_SELECTION_INVALID);
    TRY(validate_tabs(snapshot.tabs));
    return validate_active(snapshot);
}

Result<std::uint64_t> connect_workspace(App& app, ViewId view) {
    auto& workspace = workspace_state(app);
    auto sequence = workspace.sequence.lock();
    *workspace.owner_view.lock() = view;
    // Resetting the stored sequence lets the new lease's first sync apply, even when its number is
    // lower than the old lease's last one.
    workspace.connected = false;
    *sequence = 0;
    // fetch_add returns the value before the increment: a lease of 3 becomes 4, and 4 is answered.
    return workspace.lease.fetch_add(1) + 1;
}

Result<void> sync_workspace(App& app, ViewId view, std::uint64_t lease, std::uint64_t sequence,
                            FrontSnapshot const& snapshot) {
    auto& workspace = workspace_state(app);
    auto applied = workspace.sequence.lock();
    // A stale lease is an error here, while disconnect answers the same case with success.
    if (lease != workspace.lease.load())
        return fail(WORKSPACE_REPLACED);
    // With 5 applied, a repeated sync 5 or a late sync 4 returns success and changes nothing.
    if (sequence <= *applied)
        return {};
    TRY(validate_front_snapshot(snapshot));
    // This is set before the main-thread step, so it stays true when that step fails while the
    // stored sequence stays old.
    workspace.connected = true;
    // A failure to put the list in place leaves the old sequence, so the page may send the same
    // sync again; a failed focus comes after the list is in place.
    auto const focus = TRY(run_on_main_thread(app, [&] { return put_synced_list_in_place(app, view, snapshot); }));
    *applied = sequence;
    // The sequence has already advanced, so resending this sync after a failed focus changes
    // nothing.
    if (focus == SyncFocus::Failed)
        return fail(TAB_FOCUS_FAILED);
    return {};
}

Result<void> disconnect_workspace(App& app, ViewId view, std::uint64_t lease, LeaseRelease release) {
    auto& workspace = workspace_state(app);
    auto applied = workspace.sequence.lock();
    if (lease != workspace.lease.load())
        return {};
    // This takes `tab_state` while the `sequence` lock is held, in the order the header requires.
    if (release == LeaseRelease::OnlyWhenInPlace && !workspace_list_in_place(app))
        return {};
    workspace.connected = false;
    // Raising the lease makes every later call of the page with the old lease stale.
    workspace.lease.fetch_add(1);
    return run_on_main_thread(app, [&app, view] {
        auto const id = std::string(view_record_id(view));
        return replace_tabs(app, {FrontTab{id, FIRST_TAB_TITLE, false}}, id, false);
    });
}

Result<void> release_workspace_lease(App& app, std::uint64_t lease, LeaseRelease release) {
    // The owner is read without the `sequence` lock; disconnect_workspace checks the lease again
    // under it.
    auto owner = workspace_owner(app);
    if (!owner)
        return {};
    return disconnect_workspace(app, *owner, lease, release);
}

void release_lost_workspace(App& app) {
    lock_order::assert_main_thread();
    // The lease is read now, so a connect that lands before the task runs makes it stale and
    // nothing is released.
    auto const lease = workspace_state(app).lease.load();
    // The release runs on a worker because it waits for the `sequence` lock, whose holder may
    // itself be waiting for a main-thread step.
    app.runtime().spawn([&app, lease] {
        if (auto released = release_workspace_lease(app, lease, LeaseRelease::OnlyWhenInPlace); !released)
            write_diagnostic_line(released.error().text);
    });
}

void WorkspaceObserver::load_changed(ViewId view, LoadEvent event, std::string_view url, std::uint64_t) {
    // Only a committed document counts, and a commit at the web system's origin keeps the lease.
    if (event == LoadEvent::Committed && !is_quivra_origin(m_app.urls(), url) && is_tab_view(view) &&
        holds_tab_list(m_app, view))
        release_lost_workspace(m_app);
}

void WorkspaceObserver::web_process_ended(ViewId view) {
    if (is_tab_view(view) && holds_tab_list(m_app, view))
        release_lost_workspace(m_app);
}

Result<std::string> workspace_connect(App& app, ViewId caller, NoArguments) {
    auto const lease = TRY(connect_workspace(app, caller));
    // The lease as a decimal string is the JSON number the page receives.
    return std::to_string(lease);
}

Result<std::string> workspace_sync(App& app, ViewId caller, WorkspaceSyncArguments arguments) {
    TRY(sync_workspace(app, caller, arguments.lease, arguments.sequence, arguments.snapshot));
    return JSON_NULL;
}

Result<std::string> workspace_disconnect(App& app, ViewId caller, WorkspaceDisconnectArguments arguments) {
    TRY(disconnect_workspace(app, caller, arguments.lease, LeaseRelease::Always));
    return JSON_NULL;
}

Result<std::string> workspace_error(App& app, ViewId, WorkspaceErrorArguments arguments) {
    // A current lease is enough; `connected` plays no part.
    if (arguments.lease != workspace_state(app).lease.load())
        return JSON_NULL;
    // The message is cut to 500 characters, and the replace handler writes invalid UTF-8 as
    // replacement characters instead of throwing.
    auto payload = nlohmann::json(first_characters(arguments.message, WORKSPACE_ERROR_MAX_CHARS))
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    TRY(run_on_main_thread(app, [&app, &payload]() -> Result<void> {
        if (!app.views().emit(ViewId::TabBar, WORKSPACE_ERROR_EVENT, std::move(payload)))
            return fail(WORKSPACE_WARNING_UNAVAILABLE);
        return {};
    }));
    return JSON_NULL;
}

Result<std::string> workspace_exit(App& app, ViewId, NoArguments) {
    // Before anything that can fail: the close that follows, from here or from the person, passes.
    workspace_state(app).exit = true;
    TRY(run_on_main_thread(app, [&app] { return close_main_window(app); }));
    return JSON_NULL;
}

Result<std::string> workspace_confirm_close(App& app, ViewId, NoArguments) {
    // The call waits for the person's answer, which is why this command runs on the blocking pool.
    auto answer = app.dialogs().ask_question(Question{
        .title = "Fechar aba",
        .text = "Há alterações em andamento. Fechar e descartar essas alterações?",
        .accept_label = "Descartar e fechar",
        .cancel_label = "Continuar editando",
        .kind = MessageKind::Information,
    });
    // A dialog that could not be shown is no consent to discard anything.
    return std::string(answer && *answer ? "true" : "false");
}

} // namespace vrel
