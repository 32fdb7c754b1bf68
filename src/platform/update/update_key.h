#pragma once
// The public key that update packages must be signed with: the base64 of a minisign public-key
// file, fixed when the program is built (the build setting VREL_UPDATE_PUBKEY). Its definition
// lives in one small file of its own, update_key.cpp, so that a test build of the program can carry
// another key by re-linking that one file; main hands it to build_context, which puts it into the
// configuration's updater settings, which the updater runs with. Nothing changes it at run time.

#include <string_view>

namespace vrel {

std::string_view update_public_key();

} // namespace vrel
