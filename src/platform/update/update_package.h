#pragma once
// The update package: a ZIP archive that holds exactly one regular file, the new program file
// "vrel-quivra", at its top level. Anything else is refused: more entries, a folder, a link or
// anything but plainly a regular file, whatever system made the archive, an empty entry, an
// encrypted entry, another name (so no "/" and no ".."), an entry larger than the cap. The archive
// is read from memory; nothing is written anywhere.
//
// Any thread. Errors are short English texts for tests and diagnostics.

#include "core/config/identity.h"
#include "core/util/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vrel::update {

// The program file is named as the package.
inline constexpr std::string_view PACKAGE_PROGRAM_NAME = PACKAGE_NAME;
inline constexpr std::size_t MAX_PROGRAM_BYTES = 256u << 20;

// The program file's bytes, checked against the archive's CRC.
Result<std::vector<std::uint8_t>> read_update_package(std::span<std::uint8_t const> archive,
                                                      std::size_t max_program_bytes = MAX_PROGRAM_BYTES);

} // namespace vrel::update
