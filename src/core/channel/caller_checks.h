#pragma once
// Who may run a command: the checks that are the first step of every body. They run on the
// command's pool; each reads the caller's current URL through the Host and holds no lock while it
// does. Where the page is counts by the one rule of page_origin.h.

#include "core/util/result.h"

#include <string_view>

namespace vrel {

class App;

inline constexpr char ORIGIN_UNAVAILABLE[] = "Origem indisponível";
inline constexpr char ORIGIN_NOT_AUTHORIZED[] = "Origem não autorizada";
inline constexpr char LOCAL_BAR_ONLY[] = "Ação exclusiva da barra local";
inline constexpr char WORKSPACE_ORIGIN_NOT_AUTHORIZED[] = "Origem da área de trabalho não autorizada";

enum class LocalOrigin { NotAdmitted, Admitted };

// The caller is a tab record or the workspace owner, and its page is at the web system's origin
// (or, when admitted, at the local origin). Takes `tab_state` (inside has_tab_record) and then,
// after releasing it, `owner_label` (inside workspace_owner); never both.
Result<void> ensure_quivra_origin(App&, std::string_view label, LocalOrigin);

// The tab bar only: the label "quivra" (the URL is not read otherwise) at the local origin.
Result<void> ensure_local_bar(App&, std::string_view label);

// The workspace page only: the label "tab-0" (the URL is not read otherwise) at the web system's
// origin; no local origin, no tab records, no owner.
Result<void> ensure_workspace_origin(App&, std::string_view label);

} // namespace vrel
