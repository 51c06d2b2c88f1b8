/*
 * Decodes a service reply and reads its error code, keeping bytes that are no JSON apart from JSON
 * of the wrong shape.
 */
#include "KORVANE_PELLIX/credentials/screens/ServiceReplies.h"

#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"

std::optional<JSON> replyObject(const Data& data) {
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  if (!decoded) return std::nullopt;
  // An array or a bare number becomes an empty object, which replyCode reports as a server
  // failure.
  return decoded->is_object() ? std::move(*decoded) : JSON::object();
}

std::optional<ReplyCode> replyCode(UIViewController& screen, const JSON& reply) {
  auto code = integerField(reply, "error");
  if (!code) {
    hideSpinner(screen);
    showServerFailure(screen, 0);
    return std::nullopt;
  }
  return ReplyCode{*code, stringField(reply, "errorDescription").value_or("")};
}
