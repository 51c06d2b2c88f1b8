/*
 * Decodes small hand-built DER inputs and checks the resulting tree: child access, the search for
 * an OID, the text and leftmost-leaf readers, and the printed form. Each input goes through
 * decodeOne, which hands back the root node that the assertions then walk.
 */
#include "KORVANE_PELLIX/asn1/ASN1Object.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

// Reports a failure unless the input decodes to exactly one top-level node. With no node it
// returns a fresh object, because front() on an empty vector is undefined.
std::shared_ptr<ASN1Object> decodeOne(const Data& input) {
  auto nodes = ASN1DERDecoder::decode(input);
  EXPECT_EQ(nodes.size(), 1u);
  return nodes.empty() ? ASN1Object::make() : nodes.front();
}

}  // namespace

using ASN1ObjectTest = ASN1Test;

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
  auto tree = decodeOne(der::seq({der::seq({der::oid("2.5.4.6"), der::utf8("VN")}), der::seq({cn, der::utf8("first")}),
                                  der::seq({cn, der::utf8("second")})}));
  auto hit = tree->findObject(OID(OID::commonName));
  ASSERT_TRUE(hit);
  // The hit is the OID node itself, so the attribute's value is its sibling at index 1 of the same
  // SEQUENCE.
  EXPECT_EQ(hit->parent()->sub(1)->value(), ASN1Value(std::string("first")));
  // A prefix of the OIDs in the tree is no match.
  EXPECT_EQ(tree->findObject("2.5.4"), nullptr);
  // A context-specific [6] node counts as an OBJECT IDENTIFIER and is not searched.
  tree = decodeOne(der::seq({der::oid("1.2.3"), der::tlv(0xA6, cn)}));
  EXPECT_EQ(tree->findObject("2.5.4.3"), nullptr);
  // The node itself is never a candidate.
  EXPECT_EQ(decodeOne(cn)->findObject("2.5.4.3"), nullptr);
}

TEST_F(ASN1ObjectTest, AsStringAndLeftmostLeaf) {
  // The INTEGER has no text, so the result comes from the child after it; an INTEGER and a BIT
  // STRING together give none.
  EXPECT_EQ(decodeOne(der::seq({der::integer({5}), der::utf8("x")}))->asString(), "x");
  EXPECT_EQ(decodeOne(der::seq({der::integer({5}), der::tlv(0x03, {0, 1})}))->asString(), std::nullopt);
  // The walk takes the first child at each level: outer SEQUENCE, inner SEQUENCE, INTEGER 9.
  auto node = decodeOne(der::seq({der::seq({der::integer({9}), der::utf8("y")}), der::utf8("z")}));
  EXPECT_EQ(leftmostLeafValue(*node), ASN1Value(Data{9}));
  // An empty child list stops the walk at the node itself.
  node = decodeOne(der::seq({der::seq({})}));
  EXPECT_EQ(leftmostLeafValue(*node->sub(0)), std::nullopt);
  EXPECT_EQ(leftmostLeafValue(*decodeOne(der::utf8("own"))), ASN1Value(std::string("own")));
  EXPECT_EQ(leftmostLeafValue(*ASN1Object::make()), std::nullopt);
}

TEST_F(ASN1ObjectTest, TreeText) {
  EXPECT_EQ(decodeOne({0x02, 0x01, 0x05})->description(), "INTEGER: 1 bytes\n");
  // The prefix goes in front of each line and a nesting level adds four spaces, so the INTEGER is
  // indented by 2 + 4 = 6.
  EXPECT_EQ(decodeOne({0x30, 0x03, 0x02, 0x01, 0x05})->treeText("  "), "  SEQUENCE {\n      INTEGER: 1 bytes\n  }\n");
  // Only the OID with a known name gets one in brackets. 0xA0 and 0x80 share tag number 0, but the
  // constructed one prints as a block and the primitive one as its text.
  const auto tree =
      decodeOne(der::seq({der::oid("1.2.840.113549.1.1.11"), der::oid("1.2.3"), der::boolean(true),
                          der::text(0x17, "200101120000Z"), der::tlv(0xA0, der::utf8("t")), der::tlv(0x80, {0x41})}));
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
