#pragma once
// The generated configuration: fixed when the program is built, built once per desktop run.
// FIXME: placeholder until the generated configuration lands.

namespace vrel {

struct Configuration {};

Configuration build_context();

} // namespace vrel
