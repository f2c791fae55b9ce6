// The description of the JSON API served at /api/openapi.json.
#pragma once

#include <nlohmann/json.hpp>

namespace orvelt::web {

nlohmann::json OpenApiDescription();

}  // namespace orvelt::web
