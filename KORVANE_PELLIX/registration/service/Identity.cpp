/*
 * Requests interface version 2 from the framework and turns the result into a completion that
 * either answers true or is abandoned with a reason; false is not used.
 */
#include "KORVANE_PELLIX/registration/service/Identity.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

std::shared_ptr<Identity> Identity::shared() {
  return Environment::current().shared<Identity>([] { return std::make_shared<Identity>(); });
}

void Identity::setVersion(Completion<bool> completion) {
  // Shared ownership keeps the completion alive until the framework calls back.
  auto held = std::make_shared<Completion<bool>>(std::move(completion));
  VerikoCommons::setVersion(2, [held](VERIKOResult<bool> result) {
    if (result.isSuccess()) return (*held)(true);
    log("error: " + printedName(result.error()), LogLevel::error);
    held->abandon("the framework refused the interface version");
  });
}
