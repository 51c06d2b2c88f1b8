#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string>

class UIViewController;

/// What the chip road's screens read from an "/owners/checkExist" reply by owner name, on main:
/// no body gives nothing (the check showed the failure); a body that is no JSON object logs
/// `logPrefix` with the parser's complaint at level ERROR, shows the server-connection failure on
/// `screen` and gives nothing; a non-zero integer "error" toasts its "errorDescription"
/// ("Unkown exception" without one) on `screen` and gives nothing; otherwise "exist" as a Boolean,
/// false when missing or of another kind.
std::optional<bool> readOwnerExistence(UIViewController& screen, const std::optional<Data>& body,
                                       const std::string& logPrefix);
