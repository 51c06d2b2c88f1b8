#pragma once

#include "platform/foundation/CharacterSet.h"

#include <string>
#include <string_view>

/// `text` without the characters of `set` at its end: removed one by one until the last
/// character is not in it.
std::string trimmingTrailingCharacters(const CharacterSet& set, std::string_view text);
/// `text` without its last character when that is ",", else as it is.
std::string dropTrailingComma(std::string_view text);
