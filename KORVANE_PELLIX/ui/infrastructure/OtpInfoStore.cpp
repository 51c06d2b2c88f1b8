/*
 * Saves and reloads the code format of a context as JSON bytes in the key store; both directions
 * take the name from otpInfoKey, so a record is found only under the context it was stored with.
 */
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"

#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/foundation/JSON.h"

std::string otpInfoKey(identifyTimer context) { return std::to_string(rawValue(context)) + "-otp"; }

void storeOtpInfo(const JSON& record, identifyTimer context) {
  auto bytes = JSONSerialization::data(record, JSONWritingOptions::fragmentsAllowed);
  // A record that fails to serialise leaves an earlier one in place.
  if (!bytes) return;
  VexaKeystore::shared()->storeData(*bytes, otpInfoKey(context));
}

JSON loadOtpInfo(identifyTimer context) {
  auto bytes = VexaKeystore::shared()->loadAsData(otpInfoKey(context));
  if (!bytes) return JSON::object();
  auto record = JSONSerialization::jsonObject(*bytes);
  return record && record->is_object() ? *record : JSON::object();
}
