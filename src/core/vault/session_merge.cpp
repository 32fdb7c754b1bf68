/*
 * Merges a page's submitted items into a copy of the stored ones, key by key against the page's
 * base; the copy is returned only when every key merges, so a conflict on any key discards all
 * accepted changes.
 */
#include "core/vault/session_merge.h"

#include "core/vault/vault_texts.h"

namespace vrel::vault {

namespace {

std::optional<std::string> item(SessionItems const& items, std::string_view key) {
    auto found = items.find(key);
    if (found == items.end())
        return std::nullopt;
    return found->second;
}

void set_item(SessionItems& items, std::string_view key, std::optional<std::string> value) {
    if (value)
        items.insert_or_assign(std::string(key), std::move(*value));
    else if (auto found = items.find(key); found != items.end())
        items.erase(found);
}

} // namespace

Result<SessionItems> merge_session_items(SessionItems const& base, SessionItems stored, SessionItems const& submitted) {
    // Keys outside AUTH_SESSION_KEYS are never visited: any in stored stay, any in submitted are
    // dropped.
    for (auto key : AUTH_SESSION_KEYS) {
        auto base_value = item(base, key);
        auto stored_value = item(stored, key);
        auto submitted_value = item(submitted, key);
        // Example: base "a", stored "b", submitted "a" keeps "b"; base "a", stored "a", submitted
        // without the key erases it.
        if (base_value == submitted_value)
            continue;
        if (stored_value == base_value) {
            set_item(stored, key, std::move(submitted_value));
            continue;
        }
        if (stored_value == submitted_value)
            continue;
        return fail(SESSION_CHANGED_ELSEWHERE);
    }
    return stored;
}

} // namespace vrel::vault
