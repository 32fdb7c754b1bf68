#pragma once
// Who may run a command: the checks that are the first step of every body. They run on the
// command's pool; each reads the caller's current URL through the Host and holds no lock while it
// does. Where the page is counts by the one rule of page_origin.h. Each takes the caller as the
// request carries it (none: a view this program does not know) and answers the caller it admits.

#include "core/ground/view_id.h"
#include "core/util/result.h"

#include <optional>

namespace vrel {

class App;

inline constexpr char ORIGIN_UNAVAILABLE[] = "Origem indisponível";
inline constexpr char ORIGIN_NOT_AUTHORIZED[] = "Origem não autorizada";
inline constexpr char LOCAL_BAR_ONLY[] = "Ação exclusiva da barra local";
inline constexpr char WORKSPACE_ORIGIN_NOT_AUTHORIZED[] = "Origem da área de trabalho não autorizada";

enum class LocalOrigin { NotAdmitted, Admitted };

// The caller's view has a tab record or owns the workspace, and its page is at the web system's
// origin (or, when admitted, at the local origin). Takes `tab_state` (inside has_tab_record) and
// then, after releasing it, `owner_view` (inside workspace_owner); never both.
Result<ViewId> ensure_quivra_origin(App&, std::optional<ViewId> caller, LocalOrigin);

// The tab bar's view only ("quivra"; the URL is not read otherwise) at the local origin.
Result<ViewId> ensure_local_bar(App&, std::optional<ViewId> caller);

// The workspace page only: the tab's view ("tab-0"; the URL is not read otherwise) at the web
// system's origin; no local origin, no tab records, no owner.
Result<ViewId> ensure_workspace_origin(App&, std::optional<ViewId> caller);

} // namespace vrel
