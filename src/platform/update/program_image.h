#pragma once
// What may take the program file's place: an ELF executable of the kind this machine runs. The
// class (32 or 64 bits), the byte order and the processor are this program's own, as it was built;
// the file is an executable or position-independent (ELF types EXEC and DYN; a shared object is of
// the second type too and is not told apart) of the current ELF version, and its program header
// table lies inside the bytes and names at least one loadable segment. Anything else (a script, a
// link's target text, a program for another processor, an object or core file, a cut file) would
// leave a program file that cannot start, and is refused.
//
// Pure; any thread. Errors are short English texts for tests and diagnostics.

#include "core/util/result.h"

#include <cstdint>
#include <span>

namespace vrel::update {

Result<void> check_native_program(std::span<std::uint8_t const> bytes);

} // namespace vrel::update
