#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <optional>
#include <string>

class UIViewController;

// How the credential screens read the raw replies `CertificateHelper` hands them.

/// The reply's object: nothing for bytes that are no JSON, an empty object for JSON that is no
/// object.
std::optional<JSON> replyObject(const Data& data);

/// A reply's integer "error" and its text "errorDescription" ("" without one).
struct ReplyCode {
  int64_t code = 0;
  std::string description;
};
/// The code of `reply`. Without an integer "error" there is no answer to act on: the spinner
/// goes, the server failure shows on `screen`, and nothing comes.
std::optional<ReplyCode> replyCode(UIViewController& screen, const JSON& reply);
