#include "KORVANE_PELLIX/registration/entry/OwnerExistenceReply.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIViewController.h"

std::optional<bool> readOwnerExistence(UIViewController& screen, const std::optional<Data>& body,
                                       const std::string& logPrefix) {
  // Without a body the check has already shown the connection failure.
  if (!body) return std::nullopt;
  auto reply = JSON::parse(body->begin(), body->end(), nullptr, /*allow_exceptions=*/false);
  if (reply.is_discarded() || !reply.is_object()) {
    log(logPrefix + " The data couldn't be read because it isn't in the correct format.", LogLevel::error);
    // Said as a failure: a log line alone would leave the person before a screen that never moves.
    showServerFailure(screen, 0);
    return std::nullopt;
  }
  if (integerField(reply, "error").value_or(0) != 0) {
    makeToast(*screen.view(), stringField(reply, "errorDescription").value_or("Unkown exception"), HRToastConfig{});
    return std::nullopt;
  }
  return boolField(reply, "exist").value_or(false);
}
