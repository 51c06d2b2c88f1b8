#pragma once

#include <nlohmann/json_fwd.hpp>

/// A decoded JSON value. Objects keep their keys in document (or insertion) order.
///
/// A header that only names JSON (references, declarations) includes this one; what reads,
/// builds or holds a JSON value includes "platform/foundation/JSON.h".
using JSON = nlohmann::ordered_json;
