/*
 * Builds a verify record from a JSON reply. Member initialisers run before the constructor's body,
 * so each `value_or` falls back to the field's own default, and {} gives `errorCode` 0.
 */
#include "KORVANE_PELLIX/registration/service/RegistrationVerify.h"

#include "platform/foundation/JSON.h"

RegistrationVerify::RegistrationVerify(const JSON& reply) {
  errorCode = integerField(reply, "error").value_or(errorCode);
  errorDescription = stringField(reply, "errorDescription").value_or(errorDescription);
  responseID = stringField(reply, "responseID").value_or(responseID);
  tempLockoutDuration = integerField(reply, "tempLockoutDuration").value_or(tempLockoutDuration);
  remainingCounter = integerField(reply, "remainingCounter").value_or(remainingCounter);
}
