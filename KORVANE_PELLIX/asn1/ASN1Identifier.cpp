/*
 * Splits an identifier octet into class and tag number and names both. The top two bits hold the
 * class, bit 0x20 marks a constructed element and the low five bits hold the number. The raw
 * conversions check their input and answer nothing for an unlisted value, while tagNumber()
 * replaces that nothing with a default, so description() has something to print for any octet.
 */
#include "KORVANE_PELLIX/asn1/ASN1Identifier.h"

// Expects the class bits in place, not shifted down: 0x80 gives contextSpecific, while 2 or a full
// octet such as 0xA3 gives nothing.
std::optional<ASN1Identifier::Class> ASN1Identifier::classFromRaw(uint8_t raw) {
  switch (raw) {
    case 0x00:
    case 0x40:
    case 0x80:
    case 0xC0: return static_cast<Class>(raw);
    default: return std::nullopt;
  }
}

std::optional<ASN1Identifier::TagNumber> ASN1Identifier::tagNumberFromRaw(uint8_t raw) {
  // These numbers have no enumerator, so this check has to stay in step with the enum; the cast
  // below relies on it.
  if (raw == 14 || raw == 15 || raw > 30) return std::nullopt;
  return static_cast<TagNumber>(raw);
}

std::string_view ASN1Identifier::className(Class value) {
  switch (value) {
    case Class::universal: return "universal";
    case Class::application: return "application";
    case Class::contextSpecific: return "contextSpecific";
    case Class::private_: return "private";
  }
  // Reached only by a value outside the enum, which identifierClass() cannot produce since its
  // mask leaves just the four listed values.
  return "universal";
}

std::string_view ASN1Identifier::tagNumberName(TagNumber value) {
  switch (value) {
    case TagNumber::endOfContent: return "endOfContent";
    case TagNumber::boolean: return "boolean";
    case TagNumber::integer: return "integer";
    case TagNumber::bitString: return "bitString";
    case TagNumber::octetString: return "octetString";
    case TagNumber::null: return "null";
    case TagNumber::objectIdentifier: return "objectIdentifier";
    case TagNumber::objectDescriptor: return "objectDescriptor";
    case TagNumber::external: return "external";
    case TagNumber::read: return "read";
    case TagNumber::enumerated: return "enumerated";
    case TagNumber::embeddedPdv: return "embeddedPdv";
    case TagNumber::utf8String: return "utf8String";
    case TagNumber::relativeOid: return "relativeOid";
    case TagNumber::sequence: return "sequence";
    case TagNumber::set: return "set";
    case TagNumber::numericString: return "numericString";
    case TagNumber::printableString: return "printableString";
    case TagNumber::t61String: return "t61String";
    case TagNumber::videotexString: return "videotexString";
    case TagNumber::ia5String: return "ia5String";
    case TagNumber::utcTime: return "utcTime";
    case TagNumber::generalizedTime: return "generalizedTime";
    case TagNumber::graphicString: return "graphicString";
    case TagNumber::visibleString: return "visibleString";
    case TagNumber::generalString: return "generalString";
    case TagNumber::universalString: return "universalString";
    case TagNumber::characterString: return "characterString";
    case TagNumber::bmpString: return "bmpString";
  }
  return "endOfContent";
}

ASN1Identifier::TagNumber ASN1Identifier::tagNumber() const {
  // The mask drops the class and constructed bits, so 0x30 and 0x10 both give 16, sequence. A
  // caller that must tell 14, 15 or 31 from a real 0 has to look at rawValue.
  return tagNumberFromRaw(rawValue & 0x1F).value_or(TagNumber::endOfContent);
}

std::string ASN1Identifier::description() const {
  // Below 0x40 both class bits are clear, which means universal: 0x30 prints "sequence". 0xA3 has
  // class 0x80 and number 3 and prints "contextSpecific(3)". The number comes from tagNumber(), so
  // 0x8E, whose low bits are 14, prints "contextSpecific(0)".
  if (rawValue < 0x40) return std::string(tagNumberName(tagNumber()));
  return std::string(className(identifierClass())) + "(" + std::to_string(static_cast<unsigned>(tagNumber())) + ")";
}
