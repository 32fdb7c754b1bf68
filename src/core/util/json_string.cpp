#include "core/util/json_string.h"

#include <nlohmann/json.hpp>

namespace vrel {

std::string json_string(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string compact_json(nlohmann::ordered_json const& document) {
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace vrel
