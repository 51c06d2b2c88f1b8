#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// One identifier octet, only in its single-octet form: the tag number 31 (the high-tag-number
/// form) is not expanded into further octets.
class ASN1Identifier {
 public:
  enum class Class : uint8_t {
    universal = 0x00,
    application = 0x40,
    contextSpecific = 0x80,
    private_ = 0xC0,  // `private` is a keyword here; it still prints as private
  };

  enum class TagNumber : uint8_t {
    endOfContent = 0,
    boolean = 1,
    integer = 2,
    bitString = 3,
    octetString = 4,
    null = 5,
    objectIdentifier = 6,
    objectDescriptor = 7,
    external = 8,
    read = 9,  // the REAL type; printed under this name
    enumerated = 10,
    embeddedPdv = 11,
    utf8String = 12,
    relativeOid = 13,
    sequence = 16,
    set = 17,
    numericString = 18,
    printableString = 19,
    t61String = 20,
    videotexString = 21,
    ia5String = 22,
    utcTime = 23,
    generalizedTime = 24,
    graphicString = 25,
    visibleString = 26,
    generalString = 27,
    universalString = 28,
    characterString = 29,
    bmpString = 30,
  };

  /// The class of that raw value, nothing for any octet but the four class values.
  static std::optional<Class> classFromRaw(uint8_t raw);
  /// The case of that tag number, nothing for 14, 15, 31 and above.
  static std::optional<TagNumber> tagNumberFromRaw(uint8_t raw);
  static std::string_view className(Class value);
  static std::string_view tagNumberName(TagNumber value);

  constexpr explicit ASN1Identifier(uint8_t rawValue) : rawValue(rawValue) {}

  Class identifierClass() const { return static_cast<Class>(rawValue & 0xC0); }
  bool isPrimitive() const { return (rawValue & 0x20) == 0; }
  bool isConstructed() const { return (rawValue & 0x20) != 0; }
  /// The low five bits; `endOfContent` when they are 14, 15 or 31, which have no case.
  TagNumber tagNumber() const;
  /// The tag name for a universal octet ("sequence"), else the class and number ("contextSpecific(3)").
  std::string description() const;

  friend bool operator==(const ASN1Identifier&, const ASN1Identifier&) = default;

  uint8_t rawValue;
};
