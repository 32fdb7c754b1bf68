#include "core/channel/decoders.h"

namespace vrel {

Result<NoArguments> decode_nothing(Arguments const&) { return NoArguments{}; }

Result<AudioReleaseArguments> decode_audio_release(Arguments const& args) {
    return AudioReleaseArguments{TRY(args.text("token"))};
}

Result<AudioAcquireArguments> decode_audio_acquire(Arguments const& args) {
    return AudioAcquireArguments{TRY(args.text("documentId"))};
}

Result<WriteSessionArguments> decode_write_session(Arguments const& args) {
    return WriteSessionArguments{TRY(args.text("value"))};
}

Result<WorkspaceSyncArguments> decode_workspace_sync(Arguments const& args) {
    auto lease = TRY(args.unsigned64("lease"));
    auto sequence = TRY(args.unsigned64("sequence"));
    auto value = TRY(args.value("snapshot"));
    auto snapshot = read_front_snapshot(*value);
    if (!snapshot)
        return args.invalid("snapshot", snapshot.error().text);
    return WorkspaceSyncArguments{lease, sequence, std::move(*snapshot)};
}

Result<WorkspaceDisconnectArguments> decode_workspace_disconnect(Arguments const& args) {
    return WorkspaceDisconnectArguments{TRY(args.unsigned64("lease"))};
}

Result<WorkspaceErrorArguments> decode_workspace_error(Arguments const& args) {
    auto message = TRY(args.text("message"));
    auto lease = TRY(args.unsigned64("lease"));
    return WorkspaceErrorArguments{std::move(message), lease};
}

Result<TabTitleArguments> decode_tab_title(Arguments const& args) { return TabTitleArguments{TRY(args.text("title"))}; }

Result<TabOpenLinkArguments> decode_tab_open_link(Arguments const& args) {
    return TabOpenLinkArguments{TRY(args.text("url"))};
}

Result<TabShortcutArguments> decode_tab_shortcut(Arguments const& args) {
    return TabShortcutArguments{TRY(args.text("action"))};
}

Result<TabsActionArguments> decode_tabs_action(Arguments const& args) {
    auto action = TRY(args.text("action"));
    auto id = TRY(args.optional_text("id"));
    return TabsActionArguments{std::move(action), std::move(id)};
}

} // namespace vrel
