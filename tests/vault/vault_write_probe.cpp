// Reads the vault of the given folder, writes it twice and clears it, under real protection with a
// key file: the file calls of these steps are what vault_write_trace_test.py checks.

#include "core/vault/session_commands.h"
#include "platform/secret/key_file_store.h"
#include "platform/secret/sodium_protector.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vault_write_probe FOLDER\n");
        return 2;
    }
    std::filesystem::path directory = argv[1];
    vrel::secret::KeyFileStore store(directory / vrel::secret::KEY_FILE_NAME);
    vrel::secret::SodiumProtector protector(store);
    vrel::Sessions sessions;
    vrel::vault::VaultAccess access{directory, protector};
    auto report = [](char const* step, auto const& result) {
        if (!result)
            std::fprintf(stderr, "%s: %s\n", step, result.error().text.c_str());
        return static_cast<bool>(result);
    };
    bool ok = report("read", vrel::vault::read_session(sessions.last_seen, access, vrel::ViewId::Tab)) &&
              report("first write", vrel::vault::write_session(sessions.last_seen, access, vrel::ViewId::Tab,
                                                               R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"1"}})")) &&
              report("second write", vrel::vault::write_session(sessions.last_seen, access, vrel::ViewId::Tab,
                                                                R"({"format":"vrel-session-v1","items":{"vrel-auth-session":"2"}})")) &&
              report("clear", vrel::vault::clear_session(sessions.last_seen, access));
    return ok ? 0 : 1;
}
