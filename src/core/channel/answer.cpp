/*
 * A success carries its JSON text unchanged. A rejection carries its error text as one JSON
 * string, with invalid UTF-8 replaced instead of thrown.
 */
#include "core/channel/request.h"

#include <nlohmann/json.hpp>

namespace vrel {

Answer success_answer(std::string json_text) { return Answer{true, std::move(json_text)}; }

Answer rejection_answer(std::string const& error_text) {
    return Answer{false, nlohmann::json(error_text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

} // namespace vrel
