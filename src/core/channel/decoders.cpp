/*
 * Turns the parsed argument object of each command into its typed argument struct. Each decoder
 * reads its keys through Arguments in the listed order, and TRY returns the first failure at once,
 * so a page that sends several bad keys hears only of the first. command_task runs the caller
 * check and the body only when the decoder succeeds.
 */
#include "core/channel/decoders.h"

#include <utility>

namespace vrel {

// The arguments are never read, so any keys the page sends, expected or not, still decode.
Result<NoArguments> decode_nothing(Arguments const&) { return NoArguments{}; }

Result<AudioReleaseArguments> decode_audio_release(Arguments const& args) {
    auto value = TRY(args.text("token"));
    return AudioReleaseArguments{std::move(value)};
}

Result<AudioAcquireArguments> decode_audio_acquire(Arguments const& args) {
    auto value = TRY(args.text("documentId"));
    return AudioAcquireArguments{std::move(value)};
}

Result<WriteSessionArguments> decode_write_session(Arguments const& args) {
    auto value = TRY(args.text("value"));
    return WriteSessionArguments{std::move(value)};
}

Result<WorkspaceSyncArguments> decode_workspace_sync(Arguments const& args) {
    auto lease = TRY(args.unsigned64("lease"));
    auto sequence = TRY(args.unsigned64("sequence"));
    // The raw JSON value is taken first and read separately, so a shape error inside the snapshot
    // can be reported against the "snapshot" key.
    auto value = TRY(args.value("snapshot"));
    auto snapshot = read_front_snapshot(*value);
    if (!snapshot)
        return args.invalid("snapshot", snapshot.error().text);
    return WorkspaceSyncArguments{lease, sequence, std::move(*snapshot)};
}

Result<WorkspaceDisconnectArguments> decode_workspace_disconnect(Arguments const& args) {
    auto lease = TRY(args.unsigned64("lease"));
    return WorkspaceDisconnectArguments{lease};
}

Result<WorkspaceErrorArguments> decode_workspace_error(Arguments const& args) {
    auto message = TRY(args.text("message"));
    // The message is decoded before the lease, so a call missing both reports the message.
    auto lease = TRY(args.unsigned64("lease"));
    return WorkspaceErrorArguments{std::move(message), lease};
}

Result<TabTitleArguments> decode_tab_title(Arguments const& args) {
    auto value = TRY(args.text("title"));
    return TabTitleArguments{std::move(value)};
}

Result<TabOpenLinkArguments> decode_tab_open_link(Arguments const& args) {
    auto value = TRY(args.text("url"));
    return TabOpenLinkArguments{std::move(value)};
}

Result<TabShortcutArguments> decode_tab_shortcut(Arguments const& args) {
    auto value = TRY(args.text("action"));
    return TabShortcutArguments{std::move(value)};
}

Result<TabsActionArguments> decode_tabs_action(Arguments const& args) {
    auto action = TRY(args.text("action"));
    // Read only after the action succeeds, so a bad action is reported first even when the id is
    // also bad.
    auto id = TRY(args.optional_text("id"));
    return TabsActionArguments{std::move(action), std::move(id)};
}

} // namespace vrel
