/*
 * Wraps the configuration's page table and security policy in a PageServer that answers each local
 * path; the lambda holds the configuration by reference.
 */
#include "shell/local_page.h"

#include "core/app/context.h"
#include "platform/pages/page_server.h"

namespace vrel::shell {

PageServer configured_page_server(Configuration const& configuration) {
    return [&configuration](std::string_view url_path) {
        auto page = MUST(serve_page(configuration.pages, configuration.security_policy, url_path));
        return LocalPage{std::move(page.body), std::move(page.content_type), std::move(page.content_security_policy)};
    };
}

} // namespace vrel::shell
