#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Bytes, as the platform's Data value type.
using Data = std::vector<uint8_t>;

/// The bytes of `text` as they stand (no encoding check).
Data dataFromString(std::string_view text);
/// The bytes as they stand in a std::string (no encoding check).
std::string stringFromBytes(const Data& data);
