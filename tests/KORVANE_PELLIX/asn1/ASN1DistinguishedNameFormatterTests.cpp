/*
 * Builds distinguished names as DER, decodes them and compares the formatter's text with the
 * expected string. The remaining checks call the quoting rule and the name tables directly. The
 * separator is static state shared by the tests, so a test that changes it has to put it back.
 */
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNameFormatter.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1DistinguishedNames.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

// Using at(0) makes input that decodes to no nodes throw instead of reading past an empty vector.
std::optional<std::string> format(const Data& name) {
  const auto nodes = ASN1DERDecoder::decode(name);
  return ASN1DistinguishedNameFormatter::string(*nodes.at(0));
}

}  // namespace

using ASN1DistinguishedNameFormatterTest = ASN1Test;

TEST_F(ASN1DistinguishedNameFormatterTest, NamesInEncodedOrder) {
  using der::rdn;
  // A known attribute type prints its short name and an unknown one its dotted OID. A comma forces
  // quotes around the value, while inner quotes alone do not. The result is nullopt when no
  // attribute can be used: an empty name, an INTEGER as value, or a type that is not an OID.
  const std::pair<Data, std::optional<std::string>> cases[] = {
      {der::seq({rdn("2.5.4.6", der::text(0x13, "VN")), rdn("2.5.4.10", der::utf8("Example Org")),
                 rdn("2.5.4.3", der::utf8("Example Person"))}),
       "C=VN, O=Example Org, CN=Example Person"},
      {der::seq({rdn("2.5.4.10", der::utf8("Example, Ltd"))}), "O=\"Example, Ltd\""},
      {der::seq({rdn("2.5.4.10", der::utf8("Say \"hi\""))}), "O=Say \"hi\""},
      {der::seq({rdn("2.5.4.10", der::utf8("a\"b;c"))}), "O=\"a\"b;c\""},  // inner quotes stay as they are
      {der::seq({rdn("2.5.4.15", der::utf8("Private Organization")), rdn("1.2.3.4", der::utf8("x"))}),
       "businessCategory=Private Organization, 1.2.3.4=x"},
      {der::seq({rdn("1.3.6.1.4.1.311.60.2.1.3", der::text(0x13, "VN")),
                 rdn("0.9.2342.19200300.100.1.25", der::text(0x16, "example"))}),
       "jurisdictionC=VN, DC=example"},
      // A BMPString that does not decode and a value held as bytes are left out, separator too.
      {der::seq({rdn("2.5.4.3", der::utf8("A")), rdn("2.5.4.3", der::tlv(0x1E, {0x00})),
                 rdn("2.5.4.3", der::tlv(0x04, {0xFF})), rdn("2.5.4.7", der::utf8("B"))}),
       "CN=A, L=B"},
      // Only the first attribute of a multi-valued RDN.
      {der::seq({der::set({der::seq({der::oid("2.5.4.3"), der::utf8("cn")}),
                           der::seq({der::oid("0.9.2342.19200300.100.1.1"), der::utf8("uid")})})}),
       "CN=cn"},
      {der::seq({}), std::nullopt},
      {der::seq({rdn("2.5.4.3", der::integer({1}))}), std::nullopt},
      {der::seq({der::set({der::seq({der::utf8("2.5.4.3"), der::utf8("x")})})}), std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(format(name), expected) << expected.value_or("none");
}

TEST_F(ASN1DistinguishedNameFormatterTest, QuotingAndTables) {
  // Puts one special character at the end of otherwise plain text, showing that a single one is
  // enough.
  for (const char* special : {",", "+", "=", "\n", "<", ">", "#", ";", "\\"}) {
    EXPECT_TRUE(ASN1DistinguishedNameFormatter::needsQuoting(std::string("a") + special)) << special;
  }
  EXPECT_FALSE(ASN1DistinguishedNameFormatter::needsQuoting("plain \"quoted\" text"));
  EXPECT_EQ(ASN1DistinguishedNameFormatter::shortName(OID::emailAddress), "E");
  // An attribute can have an OID constant and still have no short name.
  EXPECT_EQ(ASN1DistinguishedNameFormatter::shortName(OID::postalCode), std::nullopt);
  EXPECT_EQ(ASN1DistinguishedNames::emailAddress.oid(), "1.2.840.113549.1.9.1");
  EXPECT_EQ(ASN1DistinguishedNames::serialNumber.representation(), "SERIALNUMBER");

  ASN1DistinguishedNameFormatter::setSeparator(" / ");
  const auto text = format(der::seq({der::rdn("2.5.4.6", der::utf8("VN")), der::rdn("2.5.4.3", der::utf8("x"))}));
  // Restores the separator that NamesInEncodedOrder expects, before the comparison is made, so a
  // mismatch here does not spill over into other tests.
  ASN1DistinguishedNameFormatter::setSeparator(", ");
  EXPECT_EQ(text, "C=VN / CN=x");
}
