#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Error.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/OptionalList.h"
#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Why signed data could not be read. Thrown by value from construction only.
enum class PKCS7Error : uint8_t {
  notSupported = 0,  // a ContentInfo of another content type
  parseError = 1,    // not shaped as a ContentInfo
};

/// A reader of a DER PKCS#7 ContentInfo holding signed data. Keeps the SignedData node and reads
/// the rest from it on each call.
class PKCS7 {
 public:
  struct InAppPurchaseInfo {
    std::optional<uint64_t> quantity;
    std::optional<std::string> productId;
    std::optional<std::string> transactionId;
    std::optional<std::string> originalTransactionId;
    std::optional<Date> purchaseDate;
    std::optional<Date> originalPurchaseDate;
    std::optional<Date> expiresDate;
    std::optional<uint64_t> isInIntroOfferPeriod;
    std::optional<Date> cancellationDate;
    std::optional<uint64_t> webOrderLineItemId;
  };

  struct ReceiptInfo {
    std::optional<std::string> bundleIdentifier;
    std::optional<Data> bundleIdentifierData;
    std::optional<std::string> bundleVersion;
    std::optional<std::string> originalApplicationVersion;
    std::optional<Data> opaqueValue;
    std::optional<Data> sha1;
    std::optional<Date> receiptCreationDate;
    std::optional<std::string> receiptCreationDateString;
    std::optional<Date> receiptExpirationDate;
    std::optional<std::string> receiptExpirationDateString;
    std::optional<std::vector<InAppPurchaseInfo>> inAppPurchases;
  };

  /// Throws the decoder's `ASN1Error` for undecodable bytes (and for input over the decoder's
  /// `maximumInputLength`), `PKCS7Error::parseError` when the first element is no ContentInfo
  /// shape, `PKCS7Error::notSupported` for another content type.
  explicit PKCS7(const Data& data);

  const std::shared_ptr<ASN1Object>& mainBlock() const { return mainBlock_; }

  /// The OID of the first digest algorithm.
  std::optional<std::string> digestAlgorithm() const;
  /// Its table name, else its dotted text.
  std::optional<std::string> digestAlgorithmName() const;
  /// The first certificate of the [0] certificate set.
  std::optional<X509Certificate> certificate() const;
  /// The certificates of the [0] set, skipping nodes without children; empty without the set.
  std::vector<X509Certificate> certificates() const;
  /// The encapsulated content reassembled from its OCTET STRING or its parts; nothing when
  /// empty or when the signature is detached.
  OptionalList<Data> data() const;

  /// The purchase receipt in the encapsulated content.
  std::optional<ReceiptInfo> receipt() const;
  static void readInAppPurchaseAttribute(const ASN1Object& attribute, InAppPurchaseInfo& info);
  static std::optional<Date> parseReceiptDate(std::string_view text);
  /// "yyyy-MM-dd'T'HH:mm:ssZZZZZ", made once.
  static const DateFormatter& receiptDateFormatter();
  /// "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'SSS'Z'", made once.
  static const DateFormatter& receiptMillisecondDateFormatter();
  /// en_US_POSIX, UTC and `format`.
  static DateFormatter makeReceiptDateFormatter(std::string format);

 private:
  std::shared_ptr<ASN1Object> certificateSet() const;

  std::shared_ptr<ASN1Object> mainBlock_;
};
