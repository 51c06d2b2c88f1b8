/*
 * Reads the service's replies to the two steps of a password reset into plain structs. Each
 * constructor leaves the defaults in place when there is no JSON object, and otherwise falls back
 * field by field, so one bad key does not spoil the rest.
 */
#include "KORVANE_PELLIX/account/VexaForgotPassword.h"

VexaForgotPasswordStep1::VexaForgotPasswordStep1(const std::optional<JSON>& reply) {
  if (!reply || !reply->is_object()) return;
  const JSON& r = *reply;
  error = integerField(r, "error").value_or(error);
  errorDescription = stringField(r, "errorDescription").value_or(errorDescription);
  responseID = stringField(r, "responseID").value_or(responseID);
  tempLockoutDuration = integerField(r, "tempLockoutDuration").value_or(tempLockoutDuration);
  otpFormat = stringField(r, "otpFormat").value_or(otpFormat);
  hasSeparator = boolField(r, "hasSeparator").value_or(hasSeparator);
  separatorChar = stringField(r, "separatorChar").value_or(separatorChar);
  nextOtpDelay = integerField(r, "nextOtpDelay").value_or(nextOtpDelay);
  json = r;
}

VexaForgotPasswordStep2::VexaForgotPasswordStep2(const std::optional<JSON>& reply) {
  if (!reply || !reply->is_object()) return;
  const JSON& r = *reply;
  // The optional is kept before the default is applied, because afterwards a missing "error" and a
  // real 0 would look alike. {"error": 0} gives hasErrorCode true, {} gives false, and both leave
  // error at 0.
  auto code = integerField(r, "error");
  hasErrorCode = code.has_value();
  error = code.value_or(error);
  errorDescription = stringField(r, "errorDescription").value_or(errorDescription);
  responseID = stringField(r, "responseID").value_or(responseID);
  tempLockoutDuration = integerField(r, "tempLockoutDuration").value_or(tempLockoutDuration);
  remainingCounter = integerField(r, "remainingCounter").value_or(remainingCounter);
}
