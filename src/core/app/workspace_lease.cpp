/*
 * Runs the lease protocol under the `sequence` lock. Connect sets a new owner and lease and resets
 * the applied sequence to 0. Sync validates the page's list and writes it through replace_tabs.
 * Disconnect puts the owner's single tab back. Sync and disconnect compare their lease with the
 * current one first, so calls made under an earlier lease fail or change nothing.
 */
#include "core/app/workspace_lease.h"

#include "core/app/states.h"
#include "core/app/unicode_text.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace vrel {

namespace {

bool is_id_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_valid_front_tab_id(std::string_view id) {
    std::string_view const prefix = FRONT_TAB_ID_PREFIX;
    // The size limit counts the prefix: with the 10-byte "workspace-" and a limit of 64, the part
    // after it is 1 to 54 bytes.
    if (!id.starts_with(prefix) || id.size() <= prefix.size() || id.size() > FRONT_TAB_ID_MAX_BYTES)
        return false;
    return std::ranges::all_of(id.substr(prefix.size()), is_id_character);
}

// One pass, repeats found through a hash set: the checks run under the `sequence` lock, which
// every connect, sync and disconnect waits for, and a page may send many thousand tabs.
Result<void> validate_tabs(std::vector<FrontTab> const& tabs) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(tabs.size());
    for (auto const& tab : tabs) {
        if (!is_valid_front_tab_id(tab.id) || count_characters(tab.title) > TAB_TITLE_MAX_CHARS)
            return fail(TABS_STATE_INVALID);
        if (!seen.insert(tab.id).second)
            return fail(TABS_STATE_INVALID);
    }
    return {};
}

Result<void> validate_active(FrontSnapshot const& snapshot) {
    // The active id must match one tab exactly. An empty id is accepted below only when it matches
    // no tab.
    if (std::ranges::any_of(snapshot.tabs, [&](FrontTab const& tab) { return tab.id == snapshot.active; }))
        return {};
    // An empty selection is the page's "still opening" state: every tab must be loading then.
    if (snapshot.active.empty() && std::ranges::all_of(snapshot.tabs, &FrontTab::loading))
        return {};
    return fail(TAB_SELECTION_INVALID);
}

} // namespace

bool workspace_list_in_place(App& app) {
    if (workspace_state(app).connected.load())
        return true;
    // This falls back to the published flag. After a reload's connect clears `connected`, the bar
    // still shows the last synced list until the next sync or disconnect.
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
    *workspace.owner_label.lock() = view;
    workspace.connected = false;
    *sequence = 0;
    // fetch_add returns the old value, so the answer is the new lease: from 4, the counter becomes
    // 5 and 5 is answered.
    return workspace.lease.fetch_add(1) + 1;
}

Result<void> sync_workspace(App& app, ViewId view, std::uint64_t lease, std::uint64_t sequence,
                            FrontSnapshot const& snapshot) {
    auto& workspace = workspace_state(app);
    auto applied = workspace.sequence.lock();
    if (lease != workspace.lease.load())
        return fail(WORKSPACE_REPLACED);
    // After a connect resets the stored sequence to 0, any sequence from 1 applies. A repeated or
    // older one is answered with success and changes nothing.
    if (sequence <= *applied)
        return {};
    TRY(validate_front_snapshot(snapshot));
    auto const previous_active = TRY(active_tab(app));
    workspace.connected = true;
    // A failure here leaves the old sequence, so the page may send the same sync again.
    TRY(replace_tabs(app, snapshot.tabs, snapshot.active, true));
    *applied = sequence;
    // The focus is asked for only after the list is published and the sequence stored, so a focus
    // failure still leaves the sync applied.
    if (!snapshot.active.empty() && snapshot.active != previous_active && !app.host().focus_view(view_label(view)))
        return fail(TAB_FOCUS_FAILED);
    return {};
}

Result<void> disconnect_workspace(App& app, ViewId view, std::uint64_t lease, LeaseRelease release) {
    auto& workspace = workspace_state(app);
    auto applied = workspace.sequence.lock();
    if (lease != workspace.lease.load())
        return {};
    if (release == LeaseRelease::OnlyWhenInPlace && !workspace_list_in_place(app))
        return {};
    workspace.connected = false;
    // The lease rises before the list is replaced, so even when replace_tabs fails, every call
    // carrying the old lease is stale.
    workspace.lease.fetch_add(1);
    auto const label = std::string(view_label(view));
    return replace_tabs(app, {FrontTab{label, FIRST_TAB_TITLE, false}}, label, false);
}

Result<void> release_workspace_lease(App& app, std::uint64_t lease, LeaseRelease release) {
    auto owner = workspace_owner(app);
    if (!owner)
        return {};
    return disconnect_workspace(app, *owner, lease, release);
}

} // namespace vrel
