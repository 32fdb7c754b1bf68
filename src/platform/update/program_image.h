#pragma once
// What may take the program file's place: an ELF executable of the kind this machine runs, whole,
// that the system can start. The class (32 or 64 bits), the byte order and the processor are this
// program's own, as it was built; the file is an executable or position-independent (ELF types
// EXEC and DYN; a shared object is of the second type too and is not told apart) of the current
// ELF version. What the loader reads lies inside the bytes: the program header table, which names
// at least one loadable segment, and every segment's file range; so does the section header table
// when the header names one. A program loader it asks for (PT_INTERP) is named by a NUL-ended text
// and is a file this machine can start, and the entry point lies in the file bytes of an
// executable loadable segment. Anything else (a script, a link's target text, a program for
// another processor, an object or core file, a file cut short, a program whose loader is missing
// here) would leave a program file that cannot start, and is refused.
//
// Pure but for one look at the file system, for the loader; any thread. Errors are short English
// texts for tests and diagnostics.

#include "core/util/result.h"

#include <cstdint>
#include <span>

namespace vrel::update {

Result<void> check_native_program(std::span<std::uint8_t const> bytes);

} // namespace vrel::update
