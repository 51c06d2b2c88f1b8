/*
 * Accepts a SIM service reply only as a JSON object with an integer "error", and draws new PINs
 * from the ten digits.
 */
#include "KORVANE_PELLIX/pkisim/SimReplies.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RandomString.h"
#include "platform/foundation/JSON.h"

std::optional<JSON> readSimReply(const Data& body, std::string_view where) {
  const std::string origin = "KORVANE_PELLIX/" + std::string(where);
  auto reply = JSONSerialization::jsonObject(body);
  // The object check comes first, so an array or a bare value never reaches the field lookup.
  auto code = reply && reply->is_object() ? integerField(*reply, "error") : std::nullopt;
  if (!code) {
    log(origin + " unreadable reply", LogLevel::error);
    return std::nullopt;
  }
  log(origin + " error " + std::to_string(*code), LogLevel::info);
  return reply;
}

std::string newSimPin() { return randomString(static_cast<int>(kSimPinLength), "1234567890"); }
