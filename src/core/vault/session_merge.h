#pragma once
// The three-way merge of a session write. A page writes the whole document it wants stored;
// the merge compares it, key by key, with the document that page last saw (its base) and the
// document stored now, so that one tab's write never silently undoes another tab's newer item.
//
// Pure function, safe on any thread.

#include "core/util/result.h"
#include "core/vault/session_items.h"

namespace vrel::vault {

// Visits AUTH_SESSION_KEYS in order. For each key, with "equal" meaning both lack it or both
// hold the same text:
//   base == submitted   -> the stored side stays as it is;
//   stored == base      -> the submitted side wins (its absence removes the key);
//   stored == submitted -> nothing changes;
//   otherwise           -> fails with SESSION_CHANGED_ELSEWHERE, whatever earlier keys gave.
// Returns the stored items with the accepted changes.
Result<SessionItems> merge_session_items(SessionItems const& base, SessionItems stored, SessionItems const& submitted);

} // namespace vrel::vault
