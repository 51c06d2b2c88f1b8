/*
 * Turns the stored content octets of a decoded node into a typed value on demand. ASN1Tree::value
 * looks the index up in a cache and, on a miss, hands the node and its bytes to readValue, which
 * chooses a reading by tag class and number. The text helpers return nothing for a bad encoding,
 * so that the caller decides between falling back to bytes and giving no value.
 */
#include "KORVANE_PELLIX/asn1/ASN1Tree.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "platform/foundation/String.h"

#include <algorithm>

namespace {

using TagNumber = ASN1Identifier::TagNumber;

std::optional<std::string> asciiText(const uint8_t* bytes, size_t count) {
  if (std::any_of(bytes, bytes + count, [](uint8_t b) { return b >= 0x80; })) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

std::optional<std::string> utf8Text(const uint8_t* bytes, size_t count) {
  if (!isValidUTF8(std::string_view(reinterpret_cast<const char*>(bytes), count))) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

ASN1Value textOrBytes(const uint8_t* bytes, size_t count) {
  if (auto text = utf8Text(bytes, count)) return std::move(*text);
  return Data(bytes, bytes + count);
}

// What the decoder makes of a node's content: nothing for constructed elements, NULL, decoded
// OCTET STRINGs and contents that do not decode.
std::optional<ASN1Value> readValue(const ASN1Tree::Node& node, const uint8_t* bytes) {
  const size_t count = node.contentSize;
  const uint8_t identifier = node.identifier;
  // Bit 0x20 marks a constructed element, whose content is child nodes rather than a value.
  if (identifier & 0x20) return std::nullopt;
  // Outside the universal class the tag number does not tell the type, so the content itself
  // decides: 0x82 holding 61 62 reads as the text "ab", and content that is not UTF-8 stays bytes.
  if (identifier >= 0x40) return textOrBytes(bytes, count);
  const auto tagNumber = ASN1Identifier::tagNumberFromRaw(identifier & 0x1F);
  if (!tagNumber) return std::nullopt;
  const Data content(bytes, bytes + count);
  switch (*tagNumber) {
    case TagNumber::boolean:
      if (count > 0) return bytes[0] != 0;
      return std::nullopt;
    case TagNumber::integer:
      // Leading zero octets are dropped: 00 80 becomes 80, and the number 0 becomes empty Data,
      // which readers must take as zero.
      return Data(std::find_if(bytes, bytes + count, [](uint8_t b) { return b != 0; }), bytes + count);
    // The first octet counts the unused trailing bits and is left out: 05 A0 becomes A0.
    case TagNumber::bitString: return count == 0 ? Data() : Data(bytes + 1, bytes + count);
    case TagNumber::octetString:
      if (node.hasSub) return std::nullopt;
      return textOrBytes(bytes, count);
    case TagNumber::null:
    case TagNumber::endOfContent: return std::nullopt;
    case TagNumber::objectIdentifier:
      if (auto text = ASN1DERDecoder::objectIdentifierString(content)) return std::move(*text);
      return std::nullopt;
    case TagNumber::utf8String:
    case TagNumber::numericString:
    case TagNumber::printableString:
    case TagNumber::t61String:
    case TagNumber::generalString:
    case TagNumber::universalString:
    case TagNumber::characterString:
      if (auto text = utf8Text(bytes, count)) return std::move(*text);
      return std::nullopt;
    case TagNumber::ia5String:
    case TagNumber::visibleString:
      if (auto text = asciiText(bytes, count)) return std::move(*text);
      return std::nullopt;
    case TagNumber::bmpString:
      if (auto text = stringFromData(content, StringEncoding::utf16)) return std::move(*text);
      return std::nullopt;
    case TagNumber::utcTime:
      if (auto date = ASN1DERDecoder::parseTime(content, {"yyMMddHHmmssZ", "yyMMddHHmmZ"})) return *date;
      return std::nullopt;
    case TagNumber::generalizedTime:
      if (auto date = ASN1DERDecoder::parseTime(content, {"yyyyMMddHHmmssZ"})) return *date;
      return std::nullopt;
    default: return content;
  }
}

}  // namespace

const ASN1Value* ASN1Tree::value(uint32_t index) const {
  std::lock_guard lock(valuesMutex_);
  auto found = values_.find(index);
  // A node without a value is stored as an empty optional, so it is not read again.
  if (found == values_.end()) found = values_.emplace(index, readValue(nodes[index], content(index))).first;
  // The pointer stays valid after the lock is released: entries are never erased, and
  // unordered_map does not move its elements when it rehashes.
  return found->second ? &*found->second : nullptr;
}
