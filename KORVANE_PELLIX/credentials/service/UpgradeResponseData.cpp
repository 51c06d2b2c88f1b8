/*
 * Copies a service reply into plain members, giving a default to whatever is missing. One step
 * reaches beyond the object: a text "otpEncrypted" is also passed to `storeOtpEncrypted`, so
 * reading the same reply twice passes it on twice.
 */
#include "KORVANE_PELLIX/credentials/service/UpgradeResponseData.h"

#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "platform/foundation/JSON.h"

UpgradeResponseData::UpgradeResponseData(const JSON& json) {
  error_code = integerField(json, "error").value_or(-1);
  error_des = stringField(json, "errorDescription").value_or("");
  responseID = stringField(json, "responseID").value_or("");
  remainingCounter = integerField(json, "remainingCounter").value_or(0);
  tempLockoutDuration = integerField(json, "tempLockoutDuration").value_or(0);
  if (auto next = stringField(json, "otpEncrypted")) {
    // Must precede the move below, which leaves `next` without a dependable value.
    storeOtpEncrypted(*next);
    otpEncrypted = std::move(*next);
  }
  // Only the first entry counts; if it is no text, the field stays empty even when later entries
  // are texts.
  if (auto list = arrayField(json, "certificates"); list && list->is_array() && !list->empty())
    certificates = stringValue(list->front()).value_or("");
  csr = stringField(json, "csr").value_or("");
  credentialID = stringField(json, "credentialID").value_or("");
  amount = integerField(json, "amount").value_or(0);
  currencyCode = stringField(json, "currencyCode").value_or("");
  orderInfo = stringField(json, "orderInfo").value_or("");
  orderUUID = stringField(json, "orderUUID").value_or("");
}
