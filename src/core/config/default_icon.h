#pragma once
// The default window icon: PNG images of 16, 24, 32, 48, 64 and 256 pixels square (icons/),
// embedded when the program is built. The shell hands them to GTK as the default icon list;
// an image it cannot read is left out silently.

#include <cstdint>
#include <span>

namespace vrel {

using PngBytes = std::span<std::uint8_t const>;

// Smallest first.
std::span<PngBytes const> default_icon_pngs();

} // namespace vrel
