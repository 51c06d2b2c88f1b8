/*
 * Parses a password-change reply; {"error": 0} without a description keeps the default error 1, so
 * it is never taken for a success.
 */
#include "KORVANE_PELLIX/account/ChangePasswordObject.h"

#include "platform/foundation/JSON.h"

ChangePasswordObject::ChangePasswordObject(const JSON& reply) {
  auto code = integerField(reply, "error");
  auto description = stringField(reply, "errorDescription");
  if (!code || !description) return;
  error = *code;
  errorDescription = *description;
  responseID = stringField(reply, "responseID").value_or(responseID);
  remainingCounter = integerField(reply, "remainingCounter").value_or(remainingCounter);
}
