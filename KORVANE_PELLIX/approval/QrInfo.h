#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UIImage;

/// A decoded "/qrCode/scan" reply: the request the scanned code stands for. Decoding signs the
/// reply's "authData" challenge with the device key and reads the three images, so it runs off
/// the main queue. Every field is absent unless the reply holds it with its type; a reply that
/// the device key cannot sign still decodes all its other fields (only `authSignature` stays
/// absent, and a confirmation then sends nothing).
class QrInfo {
 public:
  /// Everything absent.
  QrInfo() = default;
  /// Decodes `dict` (any JSON; only an object gives fields). An empty object gives only
  /// `expiredDt`, 60.
  explicit QrInfo(const JSON& dict);

  std::optional<int64_t> error;
  std::optional<std::string> errorDescription;
  std::optional<std::string> type;
  std::optional<std::string> authSignature;
  /// Seconds from the decoding to the expiry, both instants shifted to local wall time; negative
  /// once it has passed; 60 when the reply gives no "yyyyMMddHHmmss" text.
  std::optional<float> expiredDt;
  std::optional<std::string> notificationMessage;
  std::optional<std::string> messageCaption;
  std::optional<std::string> message;
  std::optional<std::string> scaIdentity;
  std::optional<std::string> responseID;
  std::optional<std::string> rpName;
  std::shared_ptr<UIImage> logoURI;
  std::shared_ptr<UIImage> bgImageURI;
  std::shared_ptr<UIImage> rpIconURI;
};
