/*
 * Resolves the label to a view and returns the committed URL that `views` holds for it; an unknown
 * label fails.
 */
#include "core/app/host.h"

namespace vrel {

namespace {

constexpr char NO_SUCH_VIEW[] = "Visualização desconhecida";

} // namespace

Result<std::string> Host::view_url(std::string_view label) const {
    auto const view = view_from_label(label);
    if (!view)
        return fail(NO_SUCH_VIEW);
    return views.committed_url(*view);
}

} // namespace vrel
