/*
 * Implements the Audio operations. Helper exchanges are serialized under the exchange lock, while
 * the token and per-view page records live under the record lock. Each blocking operation takes
 * the exchange lock first and holds it through the helper's answer. It takes the record lock only
 * briefly, before and after the exchange, so threads that touch only the record are never held up
 * by a slow helper. Acquiring checks the view's page generation before and after the exchange. A
 * navigation raises that generation and hands back the view's tokens for release. Per-view release
 * queues merge requests so that one task drains them.
 */
#include "core/desktop_audio/audio_control.h"

#include "core/audio/io_error.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace vrel {

namespace {

// Journals of an earlier run are named "active-*.json".
constexpr std::string_view JOURNAL_PREFIX = "active-";
constexpr std::string_view JOURNAL_SUFFIX = ".json";

// Under the exchange lock: the helper, started when there is none yet. A helper that fails to
// start leaves none, so the next caller tries again.
Result<AudioHelperConnection*> running_helper(Audio& audio, AudioExchange& exchange) {
    if (!exchange.helper) {
        if (!audio.launcher)
            return fail(AUDIO_HELPER_START_FAILED_PREFIX + std::string(AUDIO_UNAVAILABLE));
        exchange.helper = TRY(audio.launcher->spawn(audio.journal_directory));
    }
    return exchange.helper.get();
}

// Whether the journal directory holds a journal of an earlier run. The kind of entry is not
// looked at: a folder named like a journal counts, and the helper's recovery then reports it.
Result<bool> journal_pending(std::filesystem::path const& directory) {
    // The error_code overloads report failures as values. A directory that does not exist means no
    // earlier run left a journal.
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory)
            return false;
        return fail(AUDIO_JOURNAL_UNREADABLE_PREFIX + audio::io_error_text(error.value()));
    }
    // The error is checked inside the loop and again after it, so a failing increment is reported
    // whether or not it ends the loop.
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            return fail(audio::io_error_text(error.value()));
        auto name = entries->path().filename().string();
        if (name.starts_with(JOURNAL_PREFIX) && name.ends_with(JOURNAL_SUFFIX))
            return true;
    }
    if (error)
        return fail(audio::io_error_text(error.value()));
    return false;
}

// True only when the page has completed and no navigation or reset has raised its generation
// since. For example, generation 3 checked, then a navigation raises it to 4, gives false.
bool page_still_at(AudioRecord const& record, ViewId view, std::uint64_t generation) {
    auto const& page = record.views[view].page;
    return page.completed && page.generation == generation;
}

// Under the record lock: the next token, or the counter's limit.
Result<std::string> next_token(Audio& audio, AudioRecord& record) {
    // Checking before the increment keeps the counter from wrapping, so no token repeats. With
    // process id 42, the first token is "42-1".
    if (record.call_counter == std::numeric_limits<std::uint64_t>::max())
        return fail(AUDIO_CALL_LIMIT);
    ++record.call_counter;
    return std::to_string(audio.process_id) + "-" + std::to_string(record.call_counter);
}

// Every view's processes, one list after the other, duplicates kept.
std::vector<std::uint32_t> owned_processes(AudioRecord const& record) {
    std::vector<std::uint32_t> owned;
    for (auto const& view : record.views)
        owned.insert(owned.end(), view.processes.begin(), view.processes.end());
    return owned;
}

} // namespace

// {"a","b"} gives "a; b", and an empty list gives "".
std::string join_audio_errors(std::vector<std::string> const& errors) {
    std::string joined;
    for (std::size_t index = 0; index < errors.size(); ++index)
        joined += (index == 0 ? "" : "; ") + errors[index];
    return joined;
}

// A running helper is always asked. Otherwise the helper is started only when a journal is
// pending.
Result<void> check_audio_recovery(Audio& audio) {
    auto exchange = audio.exchange.lock();
    if (exchange->helper)
        return exchange->helper->exchange(audio::RecoverRequest{});
    if (!TRY(journal_pending(audio.journal_directory)))
        return {};
    auto* helper = TRY(running_helper(audio, *exchange));
    return helper->exchange(audio::RecoverRequest{});
}

// The exchange lock is held from the owner check through the Release, so no other exchange comes
// between them. A caller of none never equals a recorded owner, so it fails as another view's
// call.
Result<void> release_audio_call(Audio& audio, std::optional<ViewId> caller, std::string const& token) {
    auto exchange = audio.exchange.lock();
    {
        auto record = audio.record.lock();
        auto call = record->calls.find(token);
        if (call == record->calls.end())
            return {};
        if (call->second != caller)
            return fail(AUDIO_CALL_OF_ANOTHER_VIEW);
    }
    // A recorded call means the helper accepted it, so it is there.
    if (!exchange->helper)
        return fail(AUDIO_UNAVAILABLE);
    TRY(exchange->helper->exchange(audio::ReleaseRequest{token}));
    // The call is erased only after the helper accepted the Release. A failed Release keeps it for
    // a later try.
    audio.record.lock()->calls.erase(token);
    return {};
}

Result<void> release_audio_calls(Audio& audio, ViewId view, std::vector<std::string> const& tokens) {
    std::vector<std::string> errors;
    // Each token is tried even after an earlier one fails.
    for (auto const& token : tokens)
        if (auto released = release_audio_call(audio, view, token); !released)
            errors.push_back(std::move(released.error().text));
    if (!errors.empty())
        return fail(join_audio_errors(errors));
    return {};
}

// Unlike acquire, this never starts the helper.
Result<void> acknowledge_audio_recovery(Audio& audio) {
    auto exchange = audio.exchange.lock();
    if (!exchange->helper)
        return fail(AUDIO_UNAVAILABLE);
    return exchange->helper->exchange(audio::AcknowledgeRecoveryRequest{});
}

Result<std::string> acquire_audio_call(Audio& audio, ViewId view, std::uint64_t generation) {
    auto exchange = audio.exchange.lock();
    // The page is checked before the helper is started, so a page that is already gone starts no
    // helper.
    if (!page_still_at(*audio.record.lock(), view, generation))
        return fail(AUDIO_PAGE_GONE);
    auto* helper = TRY(running_helper(audio, *exchange));
    std::string token;
    std::vector<std::uint32_t> owned;
    {
        auto record = audio.record.lock();
        // A counter value taken here is not given back if the acquire later fails.
        auto next = next_token(audio, *record);
        if (!next)
            return fail(std::move(next.error().text));
        token = std::move(*next);
        owned = owned_processes(*record);
    }
    // With no engine processes known, the acquire fails before any exchange.
    if (owned.empty())
        return fail(AUDIO_NO_ENGINE_PROCESSES);
    TRY(helper->exchange(audio::AcquireRequest{token, std::move(owned)}));
    {
        auto record = audio.record.lock();
        if (page_still_at(*record, view, generation)) {
            record->calls.emplace(token, view);
            return token;
        }
    }
    // The document went away during the exchange: the navigation that ended it did not see this
    // call, so it ends here. Should the helper refuse, the call is recorded and the view's next
    // navigation or release tries again.
    if (!helper->exchange(audio::ReleaseRequest{token}))
        audio.record.lock()->calls.emplace(token, view);
    return fail(AUDIO_PAGE_GONE);
}

// Only the record lock is taken, so this can run on the main thread. The generation is checked
// before it is raised, so a limit failure changes nothing.
Result<std::vector<std::string>> raise_audio_generation(Audio& audio, ViewId view, std::optional<std::uint64_t> navigation) {
    auto record = audio.record.lock();
    auto& page = record->views[view].page;
    if (page.generation == std::numeric_limits<std::uint64_t>::max())
        return fail(AUDIO_NAVIGATION_LIMIT);
    ++page.generation;
    page.completed = false;
    page.navigation = navigation;
    std::vector<std::string> tokens;
    for (auto const& [token, owner] : record->calls)
        if (owner == view)
            tokens.push_back(token);
    return tokens;
}

Result<void> begin_audio_navigation(Audio& audio, ViewId view, std::optional<std::uint64_t> navigation) {
    // Tokens are collected under the record lock and released after that lock is dropped.
    auto tokens = TRY(raise_audio_generation(audio, view, navigation));
    return release_audio_calls(audio, view, tokens);
}

// Tokens already waiting are skipped by a linear search. The report keeps the larger enum value:
// RestoreFailed followed by Alone stays RestoreFailed.
bool queue_view_release(Audio& audio, ViewId view, std::vector<std::string> const& tokens, ReleaseReport report) {
    auto record = audio.record.lock();
    auto& waiting = record->views[view].releases;
    bool const first = !waiting;
    if (first)
        waiting.emplace();
    auto& queued = waiting->tokens;
    for (auto const& token : tokens)
        if (std::find(queued.begin(), queued.end(), token) == queued.end())
            queued.push_back(token);
    waiting->report = std::max(waiting->report, report);
    return first;
}

// A present but empty queue ends the view's task: clearing it makes the next queue_view_release
// return true. Taking a batch leaves an empty queue in place, so releases asked for meanwhile join
// it instead of starting a second task.
std::optional<ViewRelease> take_view_release(Audio& audio, ViewId view) {
    auto record = audio.record.lock();
    auto& waiting = record->views[view].releases;
    if (!waiting)
        return std::nullopt;
    if (waiting->tokens.empty()) {
        waiting.reset();
        return std::nullopt;
    }
    return std::exchange(*waiting, ViewRelease{});
}

// Completions of older navigations are ignored. A page without a navigation, after a reset, is
// never marked completed here.
void complete_audio_navigation(Audio& audio, ViewId view, std::uint64_t navigation) {
    auto record = audio.record.lock();
    auto& page = record->views[view].page;
    if (page.navigation == navigation)
        page.completed = true;
}

// The generation is read under the record lock only.
Result<std::uint64_t> completed_page_generation(Audio& audio, ViewId view) {
    auto record = audio.record.lock();
    auto const& page = record->views[view].page;
    if (!page.completed)
        return fail(AUDIO_PAGE_GONE);
    return page.generation;
}

void set_audio_monitor_status(Audio& audio, ViewId view, AudioMonitorStatus status) {
    audio.record.lock()->views[view].monitor = std::move(status);
}

void set_audio_processes(Audio& audio, ViewId view, std::vector<std::uint32_t> ids) {
    audio.record.lock()->views[view].processes = std::move(ids);
}

// Returns a copy of the status, read under the record lock.
std::optional<AudioMonitorStatus> audio_monitor_status(Audio& audio, ViewId view) {
    return audio.record.lock()->views[view].monitor;
}

} // namespace vrel
