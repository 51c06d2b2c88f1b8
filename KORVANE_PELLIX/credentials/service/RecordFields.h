#pragma once

#include "platform/foundation/JSONFwd.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers the credential records share, strict as the field readers of JSON.h: nothing for an
// absent member or one of another type. None of them throws.

/// The elements of the array under `key`, only when every one is an object.
std::optional<std::vector<JSON>> objectListField(const JSON& object, std::string_view key);

/// `field` in decimal when it is an integer; nothing otherwise.
std::optional<std::string> decimalField(const JSON& object, std::string_view key);

/// Calls `keep` with each profile of the object list "profiles" that has both a text "name" and
/// a text "description", in reply order; one lacking either is skipped whole, so that lists
/// filled from the two stay index-aligned.
void forEachDescribedProfile(
    const JSON& reply, const std::function<void(const JSON& profile, std::string name, std::string description)>& keep);
