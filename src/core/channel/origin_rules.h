#pragma once
// The origin rules the caller checks use: those of core/util/origin.h and core/config/identity.h.
// FIXME: the fallback below only stands in until those headers are on main; delete it then.

#if __has_include("core/util/origin.h") && __has_include("core/config/identity.h")
#include "core/config/identity.h"
#include "core/util/origin.h"
#else
#define VREL_ORIGIN_FALLBACK 1
#include <string>
#include <string_view>
namespace vrel {
inline constexpr std::string_view LOCAL_ORIGIN = "vrel://localhost";
inline constexpr std::string_view QUIVRA_ORIGIN = "https://quivra.vrel.com.br";
std::string serialize_origin(std::string_view url);
bool is_local_origin(std::string_view url);
bool is_quivra_origin(std::string_view url);
} // namespace vrel
#endif
