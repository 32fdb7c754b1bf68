/*
 * Declares one decoder per argument shape in the command table. Each takes an Arguments built from
 * the command name and its parsed JSON, and returns the matching struct from command_arguments.h
 * or the first error. The table passes each decoder, with its caller check and body, as template
 * arguments to command_task.
 */
#pragma once
// The argument decoders of the command table, one per argument shape, keys in decoding order.

#include "core/channel/arguments.h"
#include "core/channel/command_arguments.h"

namespace vrel {

Result<NoArguments> decode_nothing(Arguments const&);
Result<AudioReleaseArguments> decode_audio_release(Arguments const&);
Result<AudioAcquireArguments> decode_audio_acquire(Arguments const&);
Result<WriteSessionArguments> decode_write_session(Arguments const&);
Result<WorkspaceSyncArguments> decode_workspace_sync(Arguments const&);
Result<WorkspaceDisconnectArguments> decode_workspace_disconnect(Arguments const&);
Result<WorkspaceErrorArguments> decode_workspace_error(Arguments const&);
Result<TabTitleArguments> decode_tab_title(Arguments const&);
Result<TabOpenLinkArguments> decode_tab_open_link(Arguments const&);
Result<TabShortcutArguments> decode_tab_shortcut(Arguments const&);
Result<TabsActionArguments> decode_tabs_action(Arguments const&);

} // namespace vrel
