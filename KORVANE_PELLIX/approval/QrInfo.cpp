/*
 * Decodes one scan reply in a single pass inside the constructor. Each text, the signature and
 * each image is read on its own, so a missing one leaves only its own field empty. The device-key
 * signing and the image reads happen right there and hold up the calling thread until they are
 * done.
 */
#include "KORVANE_PELLIX/approval/QrInfo.h"

#include "KORVANE_PELLIX/approval/IconImage.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/JSON.h"

#include <cmath>

namespace {

constexpr float kDefaultLifetime = 60;

std::optional<std::string> text(const JSON& dict, const char* key) { return stringField(dict, key); }

float secondsUntil(const std::optional<std::string>& expiry) {
  auto end = expiry ? parseUtcTimestamp(*expiry) : std::nullopt;
  if (!end) return kDefaultLifetime;
  const Date now;
  // Truncation goes towards zero: 59.9 seconds left gives 59, and an expiry that passed 0.5
  // seconds ago gives 0, which the countdown treats as already expired.
  return static_cast<float>(std::trunc(shiftedToLocalTime(*end).timeIntervalSince(shiftedToLocalTime(now))));
}

/// The image at the text under `key`, read by the one capped reader (https only), waited for:
/// decoding runs on the session's queue.
std::shared_ptr<UIImage> image(const JSON& dict, const char* key) {
  auto address = text(dict, key);
  if (!address || !isReadableImageAddress(*address)) return nullptr;
  return readImageWaiting(*address);
}

}  // namespace

QrInfo::QrInfo(const JSON& dict) {
  // Without an object even `expiredDt` stays absent, and the countdown then never advances.
  if (!dict.is_object()) return;
  error = integerField(dict, "error");
  errorDescription = text(dict, "errorDescription");
  type = text(dict, "type");
  if (auto challenge = objectField(dict, "authData")) authSignature = signWithDeviceKey(VexaAuthData(*challenge));
  expiredDt = secondsUntil(text(dict, "expiredDt"));
  notificationMessage = text(dict, "notificationMessage");
  message = text(dict, "message");
  messageCaption = text(dict, "messageCaption");
  scaIdentity = text(dict, "scaIdentity");
  responseID = text(dict, "responseID");
  rpName = text(dict, "rpName");
  logoURI = image(dict, "logoURI");
  bgImageURI = image(dict, "bgImageURI");
  rpIconURI = image(dict, "rpIconURI");
}
