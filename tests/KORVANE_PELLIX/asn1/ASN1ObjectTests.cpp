#include "KORVANE_PELLIX/asn1/ASN1Object.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1Identifier.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Class = ASN1Identifier::Class;
using Tag = ASN1Identifier::TagNumber;

std::shared_ptr<ASN1Object> decodeOne(const Data& input) {
  auto nodes = ASN1DERDecoder::decode(input);
  EXPECT_EQ(nodes.size(), 1u);
  return nodes.empty() ? ASN1Object::make() : nodes.front();
}

}  // namespace

using ASN1IdentifierTest = ASN1Test;
using ASN1ObjectTest = ASN1Test;
using OIDTest = ASN1Test;

TEST_F(ASN1IdentifierTest, ClassTagAndText) {
  struct Case {
    uint8_t octet;
    Class identifierClass;
    bool constructed;
    Tag tag;
    const char* text;
  };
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
  EXPECT_EQ(ASN1Identifier::classFromRaw(0x20), std::nullopt);
  EXPECT_EQ(ASN1Identifier::tagNumberFromRaw(15), std::nullopt);
}

TEST_F(ASN1ObjectTest, ChildAccessByIndex) {
  const auto sequence = decodeOne({0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x07});
  EXPECT_EQ(sequence->subCount(), 2);
  EXPECT_EQ(sequence->sub(1)->value(), ASN1Value(Data{0x07}));
  EXPECT_EQ(sequence->sub(-1), nullptr);
  EXPECT_EQ(sequence->sub(2), nullptr);
  const auto leaf = sequence->sub(0);
  EXPECT_EQ(leaf->sub(0), nullptr);
  EXPECT_EQ(leaf->subCount(), 0);
}

TEST_F(ASN1ObjectTest, FindObjectIsDepthFirstAndNeverEntersAnOIDNode) {
  const Data cn = der::oid("2.5.4.3");
  // The first hit in document order wins.
  auto tree = decodeOne(der::seq({der::seq({der::oid("2.5.4.6"), der::utf8("VN")}),
                                  der::seq({cn, der::utf8("first")}), der::seq({cn, der::utf8("second")})}));
  auto hit = tree->findObject(OID(OID::commonName));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->parent()->sub(1)->value(), ASN1Value(std::string("first")));
  EXPECT_EQ(tree->findObject("2.5.4"), nullptr);
  // A context-specific [6] node counts as an OBJECT IDENTIFIER and is not searched.
  tree = decodeOne(der::seq({der::oid("1.2.3"), der::tlv(0xA6, cn)}));
  EXPECT_EQ(tree->findObject("2.5.4.3"), nullptr);
  // The node itself is never a candidate.
  EXPECT_EQ(decodeOne(cn)->findObject("2.5.4.3"), nullptr);
}

TEST_F(ASN1ObjectTest, AsStringAndLeftmostLeaf) {
  EXPECT_EQ(decodeOne(der::seq({der::integer({5}), der::utf8("x")}))->asString(), "x");
  EXPECT_EQ(decodeOne(der::seq({der::integer({5}), der::tlv(0x03, {0, 1})}))->asString(), std::nullopt);
  auto node = decodeOne(der::seq({der::seq({der::integer({9}), der::utf8("y")}), der::utf8("z")}));
  EXPECT_EQ(leftmostLeafValue(*node), ASN1Value(Data{9}));
  // An empty child list stops the walk at the node itself.
  node = decodeOne(der::seq({der::seq({})}));
  EXPECT_EQ(leftmostLeafValue(*node->sub(0)), std::nullopt);
  auto own = ASN1Object::make();
  own->setValue(ASN1Value(std::string("own")));
  own->setSub(ASN1Object::Children{});
  EXPECT_EQ(leftmostLeafValue(*own), ASN1Value(std::string("own")));
}

TEST_F(ASN1ObjectTest, TreeText) {
  EXPECT_EQ(decodeOne({0x02, 0x01, 0x05})->description(), "INTEGER: 1 bytes\n");
  EXPECT_EQ(decodeOne({0x30, 0x03, 0x02, 0x01, 0x05})->treeText("  "),
            "  SEQUENCE {\n      INTEGER: 1 bytes\n  }\n");
  const auto tree = decodeOne(der::seq({der::oid("1.2.840.113549.1.1.11"), der::oid("1.2.3"), der::boolean(true),
                                        der::text(0x17, "200101120000Z"), der::tlv(0xA0, der::utf8("t")),
                                        der::tlv(0x80, {0x41})}));
  EXPECT_EQ(tree->description(),
            "SEQUENCE {\n"
            "    OBJECTIDENTIFIER: 1.2.840.113549.1.1.11 (sha256WithRSAEncryption)\n"
            "    OBJECTIDENTIFIER: 1.2.3\n"
            "    BOOLEAN: true\n"
            "    UTCTIME: 2020-01-01 12:00:00 +0000\n"
            "    CONTEXTSPECIFIC(0) {\n"
            "        UTF8STRING: t\n"
            "    }\n"
            "    CONTEXTSPECIFIC(0): A\n"
            "}\n");
}

TEST_F(OIDTest, LookupIsExact) {
  EXPECT_EQ(OID::fromRaw("2.5.4.3"), OID(OID::commonName));
  EXPECT_EQ(OID(OID::commonName).name(), "commonName");
  EXPECT_EQ(OID::fromRaw("1.2.840.113549.1.1.1"), OID(OID::rsaEncryption));
  EXPECT_EQ(OID::fromRaw("1.2.840.113549.1.1.11"), OID(OID::sha256WithRSAEncryption));
  EXPECT_EQ(OID(OID::sha3_244).rawValue(), "2.16.840.1.101.3.4.2.7");
  EXPECT_EQ(OID(OID::md5).rawValue(), "0.2.262.1.10.1.3.2");
  EXPECT_EQ(OID(OID::VeriSignEVpolicy).name(), "VeriSignEVpolicy");
  for (const char* text : {"2.5.4.03", " 2.5.4.3", "", "2.5.4.3 ", "1.2.840.113549.1.1"}) {
    EXPECT_EQ(OID::fromRaw(text), std::nullopt) << text;
  }
  std::set<std::string_view> names;
  for (const OID oid : OID::allCases()) {
    EXPECT_EQ(OID::fromRaw(oid.rawValue()), oid) << oid.name();
    names.insert(oid.name());
  }
  EXPECT_EQ(names.size(), OID::caseCount);
  EXPECT_EQ(OID::caseCount, 69u);
}
