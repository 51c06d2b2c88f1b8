/*
 * Checks the table of known OIDs in both directions, from dotted text to case and back, and that
 * near misses find nothing.
 */
#include "KORVANE_PELLIX/asn1/OID.h"

#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

#include <set>

using OIDTest = ASN1Test;

TEST_F(OIDTest, LookupIsExact) {
  EXPECT_EQ(OID::fromRaw("2.5.4.3"), OID(OID::commonName));
  EXPECT_EQ(OID(OID::commonName).name(), "commonName");
  EXPECT_EQ(OID::fromRaw("1.2.840.113549.1.1.1"), OID(OID::rsaEncryption));
  EXPECT_EQ(OID::fromRaw("1.2.840.113549.1.1.11"), OID(OID::sha256WithRSAEncryption));
  EXPECT_EQ(OID(OID::sha3_244).rawValue(), "2.16.840.1.101.3.4.2.7");
  EXPECT_EQ(OID(OID::md5).rawValue(), "0.2.262.1.10.1.3.2");
  EXPECT_EQ(OID(OID::VeriSignEVpolicy).name(), "VeriSignEVpolicy");
  // A leading zero, stray spaces and the prefix of a known OID must miss: the lookup neither trims
  // nor normalises.
  for (const char* text : {"2.5.4.03", " 2.5.4.3", "", "2.5.4.3 ", "1.2.840.113549.1.1"}) {
    EXPECT_EQ(OID::fromRaw(text), std::nullopt) << text;
  }
  // The set drops repeats, so its size reaches caseCount only if no two cases share a name.
  std::set<std::string_view> names;
  for (const OID oid : OID::allCases()) {
    EXPECT_EQ(OID::fromRaw(oid.rawValue()), oid) << oid.name();
    names.insert(oid.name());
  }
  EXPECT_EQ(names.size(), OID::caseCount);
  EXPECT_EQ(OID::caseCount, 69u);
}
