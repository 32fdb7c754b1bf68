// The updater runs with the configuration it is given: its key, its endpoint, its version.

#include "core/app/context.h"
#include "platform/pages/page_server.h"
#include "platform/update/linux_updater.h"
#include "platform/update/update_key.h"

#include <gtest/gtest.h>

namespace vrel::update::test {
namespace {

TEST(UpdaterFactory, BuildsWithTheConfigurationsKey) {
    Configuration configuration = build_context({page_table(), update_public_key()});
    ASSERT_EQ(configuration.updater.pubkey, update_public_key());
    auto built = updater_factory(configuration)();
    ASSERT_TRUE(built) << built.error().text;
    EXPECT_NE(*built, nullptr);

    // A key that is no minisign key: only the configuration's key can have made this fail.
    configuration.updater.pubkey = "bm90IGEga2V5";
    EXPECT_FALSE(updater_factory(configuration)());
}

TEST(UpdaterFactory, FetchesTheManifestFromTheConfigurationsEndpoint) {
    Configuration configuration = build_context({page_table(), update_public_key()});
    // Nothing listens on the discard port of this machine, and no other address is asked.
    configuration.updater.endpoint = "https://127.0.0.1:9/downloads/windows/stable.json";
    auto updater = updater_factory(configuration)();
    ASSERT_TRUE(updater) << updater.error().text;
    auto checked = (*updater)->check();
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().text.find("onnect"), std::string::npos) << checked.error().text;
}

} // namespace
} // namespace vrel::update::test
