/*
 * Reads a code format from JSON field by field, so a missing or mistyped entry leaves the other
 * fields unaffected.
 */
#include "KORVANE_PELLIX/core/OTPInfo.h"

OTPInfo::OTPInfo(const JSON& json) {
  // Member initialisers have already run, so each fallback is the declared default.
  separator = stringField(json, "separator").value_or(separator);
  leftLeng = integerField(json, "lengLeft").value_or(leftLeng);
  rightLeng = integerField(json, "lengRight").value_or(rightLeng);
  leng = integerField(json, "leng").value_or(leng);
  duration = integerField(json, "duration").value_or(duration);
  isEmptyFormat = boolField(json, "isEmptyFormat").value_or(isEmptyFormat);
  requestID = stringField(json, "requestID").value_or(requestID);
}
