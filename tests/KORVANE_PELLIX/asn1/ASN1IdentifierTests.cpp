/*
 * Splits single DER identifier octets into class, constructed bit and tag number and checks the
 * text each combination gives. One table drives the accessors, with the octet printed on failure;
 * the raw-value lookups are then tried with numbers that do and don't name a class or tag.
 */
#include "KORVANE_PELLIX/asn1/ASN1Identifier.h"

#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

using Class = ASN1Identifier::Class;
using Tag = ASN1Identifier::TagNumber;

}  // namespace

using ASN1IdentifierTest = ASN1Test;

TEST_F(ASN1IdentifierTest, ClassTagAndText) {
  struct Case {
    uint8_t octet;
    Class identifierClass;
    bool constructed;
    Tag tag;
    const char* text;
  };
  // 0xA3 is 1010 0011: the top bits 10 give contextSpecific, 0x20 gives constructed, and the low
  // five bits give 3, which reads as bitString although the text shows the number. Low bits 14 and
  // 31 name no tag here and fall back to endOfContent, hence application(0) for 0x5F.
  const Case cases[] = {
      {0x30, Class::universal, true, Tag::sequence, "sequence"},
      {0x02, Class::universal, false, Tag::integer, "integer"},
      {0x09, Class::universal, false, Tag::read, "read"},
      {0xA0, Class::contextSpecific, true, Tag::endOfContent, "contextSpecific(0)"},
      {0xA3, Class::contextSpecific, true, Tag::bitString, "contextSpecific(3)"},
      {0xC3, Class::private_, false, Tag::bitString, "private(3)"},
      {0xC1, Class::private_, false, Tag::boolean, "private(1)"},
      {0x5F, Class::application, false, Tag::endOfContent, "application(0)"},
      {0x0E, Class::universal, false, Tag::endOfContent, "endOfContent"},
      {0x1F, Class::universal, false, Tag::endOfContent, "endOfContent"},
      {0x1E, Class::universal, false, Tag::bmpString, "bmpString"},
  };
  for (const auto& c : cases) {
    const ASN1Identifier identifier(c.octet);
    EXPECT_EQ(identifier.identifierClass(), c.identifierClass) << int{c.octet};
    EXPECT_EQ(identifier.isConstructed(), c.constructed) << int{c.octet};
    EXPECT_EQ(identifier.isPrimitive(), !c.constructed) << int{c.octet};
    EXPECT_EQ(identifier.tagNumber(), c.tag) << int{c.octet};
    EXPECT_EQ(identifier.description(), c.text) << int{c.octet};
  }
  EXPECT_EQ(ASN1Identifier::classFromRaw(0x80), Class::contextSpecific);
  // The class is passed as its bits in place; 0x20 is the constructed bit, so it names no class.
  EXPECT_EQ(ASN1Identifier::classFromRaw(0x20), std::nullopt);
  EXPECT_EQ(ASN1Identifier::tagNumberFromRaw(15), std::nullopt);
}
