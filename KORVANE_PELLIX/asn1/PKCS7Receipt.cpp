// The purchase-receipt reader of PKCS7: a SET of (type, version, value) attributes in the
// encapsulated content.
#include "KORVANE_PELLIX/asn1/PKCS7.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"

namespace {

// INTEGER bytes as an unsigned number: empty bytes are 0, more than eight are none.
std::optional<uint64_t> unsignedNumber(const std::optional<ASN1Value>& value) {
  // A value of another kind, such as text or a date, is no number.
  const auto* bytes = value ? std::get_if<Data>(&*value) : nullptr;
  if (!bytes) return std::nullopt;
  // The number 0 arrives as empty bytes because ASN1Tree.cpp strips leading zero octets from an
  // INTEGER.
  if (bytes->empty()) return 0;
  return ASN1DERDecoder::bigEndianValue(*bytes);
}

// A missing or unreadable type becomes 0, which matches no case in either switch below, so such an
// attribute is skipped rather than failing the receipt.
uint64_t attributeType(const ASN1Object& attribute) {
  const auto type = attribute.sub(0);
  return type ? unsignedNumber(type->value()).value_or(0) : 0;
}

std::optional<Data> contentBytes(const std::shared_ptr<ASN1Object>& node) {
  return node ? node->rawValue() : std::nullopt;
}

}  // namespace

// The fixed locale and zone keep the user's settings from changing how a receipt date is read.
DateFormatter PKCS7::makeReceiptDateFormatter(std::string format) {
  DateFormatter formatter;
  formatter.setLocale(Locale("en_US_POSIX"));
  formatter.setTimeZone(TimeZone::fromSecondsFromGMT(0));
  formatter.setDateFormat(std::move(format));
  return formatter;
}

const DateFormatter& PKCS7::receiptDateFormatter() {
  // Built on the first call and shared from then on; the reference stays valid until the program
  // ends.
  static const DateFormatter formatter = makeReceiptDateFormatter("yyyy-MM-dd'T'HH:mm:ssZZZZZ");
  return formatter;
}

const DateFormatter& PKCS7::receiptMillisecondDateFormatter() {
  static const DateFormatter formatter = makeReceiptDateFormatter("yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'SSS'Z'");
  return formatter;
}

// Tries the form without fractions first, as in "T12:00:00Z" or "T12:00:00+02:00", then the one
// with milliseconds, as in "T12:00:00.250Z". In the second pattern the Z is a quoted literal, so
// the zone comes from the formatter's UTC setting and not from the text.
std::optional<Date> PKCS7::parseReceiptDate(std::string_view text) {
  if (auto date = receiptDateFormatter().date(text)) return date;
  return receiptMillisecondDateFormatter().date(text);
}

std::optional<PKCS7::ReceiptInfo> PKCS7::receipt() const {
  // From the data OID the path goes up to its ContentInfo, down to the last child, then to the
  // octet string in it and to the element decoded from that string. A missing step means there is
  // no receipt.
  const auto hit = mainBlock_->findObject(std::string_view("1.2.840.113549.1.7.1"));
  const auto contentInfo = hit ? hit->parent() : nullptr;
  const auto wrapper =
      contentInfo && contentInfo->subCount() > 0 ? contentInfo->sub(contentInfo->subCount() - 1) : nullptr;
  const auto octets = wrapper ? wrapper->sub(0) : nullptr;
  const auto content = octets ? octets->sub(0) : nullptr;
  if (!content) return std::nullopt;
  // A receipt made by the development tools wraps its attribute set once more.
  auto attributes = content;
  if (content->asString() == "Xcode") {
    attributes = content->sub(0);
    if (!attributes) return std::nullopt;
  }

  ReceiptInfo info;
  // A content element without children gives an empty ReceiptInfo, not nothing: the receipt was
  // found but holds no attributes.
  if (!attributes->sub()) return info;
  for (const auto& attribute : *attributes->sub()) {
    const uint64_t type = attributeType(*attribute);
    // Child 1, the attribute's version, is not read.
    const auto value = attribute->sub(2);
    const auto text = value ? value->asString() : std::nullopt;
    switch (type) {
      case 2:
        // When a type repeats, the later attribute replaces the earlier one, even with nothing if
        // its value is no text. The date cases below change their fields only when there is text.
        info.bundleIdentifier = text;
        info.bundleIdentifierData = contentBytes(value);
        break;
      case 3: info.bundleVersion = text; break;
      case 19: info.originalApplicationVersion = text; break;
      case 4: info.opaqueValue = contentBytes(value); break;
      case 5: info.sha1 = contentBytes(value); break;
      case 12:
        if (text) {
          // The text is kept even when it does not parse as a date.
          info.receiptCreationDateString = text;
          info.receiptCreationDate = parseReceiptDate(*text);
        }
        break;
      case 21:
        if (text) {
          info.receiptExpirationDateString = text;
          info.receiptExpirationDate = parseReceiptDate(*text);
        }
        break;
      case 17: {
        InAppPurchaseInfo purchase;
        if (value && value->subCount() > 0) {
          const auto set = value->sub(0);
          if (set->sub()) {
            for (const auto& field : *set->sub()) readInAppPurchaseAttribute(*field, purchase);
          }
        }
        // The list stays unset until the first purchase attribute, so "none present" is distinct
        // from a purchase whose fields could not be read, which is still added.
        if (!info.inAppPurchases) info.inAppPurchases.emplace();
        info.inAppPurchases->push_back(std::move(purchase));
        break;
      }
      default: break;
    }
  }
  return info;
}

void PKCS7::readInAppPurchaseAttribute(const ASN1Object& attribute, InAppPurchaseInfo& info) {
  const uint64_t type = attributeType(attribute);
  const auto holder = attribute.sub(2);
  // The third child only holds the value; the value proper is the first element decoded inside it.
  const auto inner = holder && holder->subCount() > 0 ? holder->sub(0) : nullptr;
  const std::optional<ASN1Value> value = inner ? inner->value() : std::nullopt;
  // Points into the local `value`, which has to live as long as `text` is used.
  const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
  const auto textValue = text ? std::optional<std::string>(*text) : std::nullopt;
  auto date = [&](std::optional<Date>& field) {
    // Without text the field keeps what it had.
    if (text) field = parseReceiptDate(*text);
  };
  switch (type) {
    case 1701: info.quantity = unsignedNumber(value); break;
    case 1711: info.webOrderLineItemId = unsignedNumber(value); break;
    case 1719: info.isInIntroOfferPeriod = unsignedNumber(value); break;
    case 1702: info.productId = textValue; break;
    case 1703: info.transactionId = textValue; break;
    case 1705: info.originalTransactionId = textValue; break;
    case 1704: date(info.purchaseDate); break;
    case 1706: date(info.originalPurchaseDate); break;
    case 1708: date(info.expiresDate); break;
    case 1712: date(info.cancellationDate); break;
    default: break;
  }
}
