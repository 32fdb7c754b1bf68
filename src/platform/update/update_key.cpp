// The only definition in this file: a program built with another key links another copy of it
// (see src/platform/update/CMakeLists.txt).
#include "platform/update/update_key.h"

namespace vrel {

std::string_view update_public_key() { return VREL_UPDATE_PUBKEY_TEXT; }

} // namespace vrel
