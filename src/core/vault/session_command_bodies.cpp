/*
 * Adapts the session commands to the command table. Each body resolves the vault from the App's
 * Sessions placement and Desktop diagnostic directory, runs the matching vault function on the
 * last-seen map, and turns its result into a JSON answer text.
 */
#include "core/vault/session_command_bodies.h"

#include "core/ground/states.h"
#include "core/vault/session_commands.h"
#include "core/vault/session_vault_dir.h"
#include "core/vault/vault_texts.h"

#include <nlohmann/json.hpp>

namespace vrel {

namespace {

constexpr char JSON_NULL[] = "null";

// Keeps the placement alive for the whole command, whatever the shell does meanwhile.
struct ResolvedVault {
    // Declared before access, so access, which refers to the placement's protector, is destroyed
    // first.
    std::shared_ptr<vault::VaultPlacement const> placement;
    vault::VaultAccess access;
};

Result<ResolvedVault> resolve_vault(App& app) {
    auto placement = sessions_state(app).placement.load();
    if (!placement || !placement->protector)
        return fail(vault::VAULT_UNAVAILABLE);
    // A failure to resolve the directory is kept inside VaultAccess and is reported by the command
    // itself.
    auto directory = vault::session_vault_dir(desktop_state(app).diagnostic_dir, placement->local_data_dir);
    return ResolvedVault{placement, vault::VaultAccess{std::move(directory), *placement->protector}};
}

} // namespace

Result<std::string> read_session(App& app, ViewId caller, NoArguments) {
    auto vault = TRY(resolve_vault(app));
    auto text = TRY(vault::read_session(sessions_state(app).last_seen, vault.access, caller));
    if (!text)
        return std::string(JSON_NULL);
    // The stored text is answered as one JSON string, so {"a":1} becomes "{\"a\":1}".
    return nlohmann::json(*text).dump();
}

Result<std::string> write_session(App& app, ViewId caller, WriteSessionArguments arguments) {
    // The size is judged before the vault is even looked for.
    if (arguments.value.size() > vault::MAX_SESSION_BYTES)
        return fail(vault::SESSION_TOO_LARGE);
    auto vault = TRY(resolve_vault(app));
    TRY(vault::write_session(sessions_state(app).last_seen, vault.access, caller, arguments.value));
    return std::string(JSON_NULL);
}

Result<std::string> clear_session(App& app, ViewId, NoArguments) {
    auto vault = TRY(resolve_vault(app));
    TRY(vault::clear_session(sessions_state(app).last_seen, vault.access));
    return std::string(JSON_NULL);
}

} // namespace vrel
