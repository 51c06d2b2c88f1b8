#pragma once

#include "platform/uikit/NSAttributedString.h"

#include <optional>
#include <string>

// Texts the activation screens share.

/// The navigation title: the activation screens read as account recovery on a device activated
/// before. "nav.activate.account" when the user default "activationAccount" is the text "false",
/// "button.title.recover.account" for any other text, and `whenMissing`'s text ("" for none) when
/// no text is stored. Localised.
std::string activationTitle(const std::optional<std::string>& whenMissing);

/// The localised text of `key` as a field's placeholder: "Roboto-Regular" 14 (the regular system
/// font when it is missing) in `enableTextColor`.
NSAttributedString activationPlaceholder(const std::string& key);
