/*
 * Checks how extensions of an X.509 certificate are read from DER bytes built inside the tests. A
 * helper wraps a value in the Extension SEQUENCE, decodes it and hands the first decoded object to
 * the class under test, so each expectation covers the decoder and the accessor together. Much of
 * the input is deliberately incomplete or malformed, which fixes where an accessor gives nullopt,
 * where it gives an empty list and where it passes over one bad entry but keeps its neighbours.
 */
#include "KORVANE_PELLIX/asn1/X509Extension.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

using Policy = X509Certificate::CertificatePolicy;
using Qualifier = X509Certificate::CertificatePolicyQualifier;

// Returns the first top-level object of the encoding; whatever else the decoder may find after it
// is ignored.
std::shared_ptr<ASN1Object> node(const Data& encoded) { return ASN1DERDecoder::decode(encoded).at(0); }

// Builds the sequence an Extension has in a certificate: OID, optional critical flag, then the
// value inside an OCTET STRING. Callers pass the inner DER only, since the wrapping is added here.
template <class T = X509Extension>
T make(const char* oid, const Data& value, std::optional<bool> critical = std::nullopt) {
  // With no flag given, this stays empty and adds no bytes, so the BOOLEAN is absent from the
  // sequence. Passing false would encode an explicit FALSE instead.
  const Data flag = critical ? der::boolean(*critical) : Data{};
  return T(node(der::seq({der::oid(oid), flag, der::octets(value)})));
}

}  // namespace

using X509ExtensionTest = ASN1Test;

TEST_F(X509ExtensionTest, CriticalFlagAndBasics) {
  // The value is a BIT STRING: 0x07 says seven bits of the last byte are unused, so 0x80 carries a
  // single set bit.
  EXPECT_FALSE(make("2.5.29.15", der::tlv(0x03, {0x07, 0x80})).isCritical());
  EXPECT_TRUE(make("2.5.29.15", der::tlv(0x03, {0x07, 0x80}), true).isCritical());
  // An INTEGER stands where the BOOLEAN would be. Its content is 1, yet a nonzero value of another
  // type must not count as critical.
  const X509Extension notBoolean(node(der::seq({der::oid("2.5.29.15"), der::integer({1}), der::octets({0x05, 0x00})})));
  EXPECT_FALSE(notBoolean.isCritical());

  // The INTEGER between the two OIDs tests filtering: value() takes the first entry, while
  // valueStrings() collects both OIDs and passes over the number.
  const auto usage = make("2.5.29.37", der::seq({der::oid("1.3.6.1.5.5.7.3.1"), der::integer({1}), der::oid("1.2.3")}));
  EXPECT_EQ(usage.oid(), "2.5.29.37");
  EXPECT_EQ(usage.name(), "extKeyUsage");
  EXPECT_EQ(usage.value(), ASN1Value(std::string("1.3.6.1.5.5.7.3.1")));
  EXPECT_EQ(usage.valueStrings(), (std::vector<std::string>{"1.3.6.1.5.5.7.3.1", "1.2.3"}));
  // An OID the name table doesn't know gives no name, rather than the dotted text or an empty
  // string.
  EXPECT_EQ(make("1.2.3.4", der::utf8("x")).name(), std::nullopt);

  // An extnValue that is no DER: its content is the value; the lists are empty.
  const auto opaque = make<X509Certificate::AuthorityInfoAccessExtension>("1.3.6.1.5.5.7.1.1", dataFromString("AB"));
  // "AB" is 0x41 0x42: read as DER, that is a tag followed by a length of 66 with no content
  // behind it. Decoding fails, so the raw bytes come back as text.
  EXPECT_EQ(opaque.value(), ASN1Value(std::string("AB")));
  EXPECT_TRUE(opaque.valueStrings().empty());
  EXPECT_TRUE(opaque.alternativeNames().empty());
  // An extension that is present but unreadable gives an empty list here, whereas the childless
  // one further down gives nullopt. Callers can tell the two apart, so keep them distinct.
  EXPECT_EQ(opaque.accessDescriptions(), std::vector<X509Certificate::AuthorityInfoAccess>{});
  EXPECT_EQ(make<X509Certificate::CertificatePoliciesExtension>("2.5.29.32", dataFromString("AB")).policies(),
            std::vector<Policy>{});
  EXPECT_EQ(
      make<X509Certificate::CRLDistributionPointsExtension>("2.5.29.31", dataFromString("AB")).distributionPoints(),
      std::vector<std::string>{});

  // An Extension without children.
  const auto empty = node(der::seq({}));
  // With zero children there is neither an OID nor a value to find, so every accessor has to cope
  // with a missing child: optionals become nullopt, isCritical() becomes false and valueStrings()
  // stays empty.
  const X509Extension bare(empty);
  EXPECT_EQ(bare.oid(), std::nullopt);
  EXPECT_EQ(bare.value(), std::nullopt);
  EXPECT_FALSE(bare.isCritical());
  EXPECT_TRUE(bare.valueStrings().empty());
  EXPECT_EQ(X509Certificate::AuthorityInfoAccessExtension(empty).accessDescriptions(), std::nullopt);
  EXPECT_EQ(X509Certificate::CertificatePoliciesExtension(empty).policies(), std::nullopt);
  EXPECT_EQ(X509Certificate::CRLDistributionPointsExtension(empty).distributionPoints(), std::nullopt);
  EXPECT_EQ(X509Certificate::SubjectKeyIdentifierExtension(empty).value(), std::nullopt);
  EXPECT_EQ(X509Certificate::AuthorityKeyIdentifierExtension(empty).issuerNames(), std::nullopt);
}

TEST_F(X509ExtensionTest, BasicConstraints) {
  using BC = X509Certificate::BasicConstraintExtension;
  // One row: the inner constraints sequence and what both accessors must report for it.
  struct Case {
    Data constraints;
    bool ca;
    std::optional<uint64_t> pathLength;
  };
  // The bytes 0x01 0x00 are big-endian, hence 256. A lone INTEGER without the BOOLEAN gives
  // neither CA status nor a path length, so the 3 is not reported. Nine content bytes don't fit in
  // uint64_t: the path length becomes nullopt instead of a truncated number, while the CA flag
  // still holds.
  const Case cases[] = {
      {der::seq({der::boolean(true), der::integer({0})}), true, 0},
      {der::seq({der::boolean(true), der::integer({0x01, 0x00})}), true, 256},
      {der::seq({der::integer({3})}), false, std::nullopt},
      {der::seq({}), false, std::nullopt},
      {der::seq({der::boolean(true), der::integer({1, 2, 3, 4, 5, 6, 7, 8, 9})}), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto extension = make<BC>("2.5.29.19", c.constraints, true);
    // Printing the constraint bytes on failure tells which row of the table broke.
    EXPECT_EQ(extension.isCertificateAuthority(), c.ca) << ::testing::PrintToString(c.constraints);
    EXPECT_EQ(extension.pathLengthConstraint(), c.pathLength) << ::testing::PrintToString(c.constraints);
  }
}

TEST_F(X509ExtensionTest, KeyIdentifiers) {
  using SKI = X509Certificate::SubjectKeyIdentifierExtension;
  // Two OCTET STRINGs are nested here, the inner one from this call and the outer one from make().
  // The value is the 20 bytes within both.
  EXPECT_EQ(make<SKI>("2.5.29.14", der::octets(Data(20, 0x5A))).value(), ASN1Value(Data(20, 0x5A)));
  // The header announces 0x30, that is 48 bytes, but two follow. The inner decode fails and the
  // whole content is returned, header bytes included.
  const Data runsPast{0x04, 0x30, 0x01, 0x02};
  EXPECT_EQ(make<SKI>("2.5.29.14", runsPast).value(), ASN1Value(runsPast));

  using AKI = X509Certificate::AuthorityKeyIdentifierExtension;
  // The three context tags are key identifier [0], issuer names [1] and serial number [2]. Within
  // [1], the directory name 0xA4 becomes "CN=Root", while the empty 0xA3 entry adds no string to
  // the list.
  const auto full =
      make<AKI>("2.5.29.35",
                der::seq({der::tlv(0x80, {0xAA, 0xBB}),
                          der::tlv(0xA1, der::cat({der::tlv(0xA4, der::seq({der::rdn("2.5.4.3", der::utf8("Root"))})),
                                                   der::tlv(0xA3, der::seq({}))})),
                          der::tlv(0x82, {0x10, 0x01})}));
  EXPECT_EQ(full.keyIdentifier(), (Data{0xAA, 0xBB}));
  EXPECT_EQ(full.issuerNames(), std::vector<std::string>{"CN=Root"});
  EXPECT_EQ(full.serialNumber(), (Data{0x10, 0x01}));
  const auto keyOnly = make<AKI>("2.5.29.35", der::seq({der::tlv(0x80, {0xAA})}));
  // A missing [1] field gives nullopt; a field that is present with no names, as in the last
  // check, gives an empty list.
  EXPECT_EQ(keyOnly.issuerNames(), std::nullopt);
  EXPECT_EQ(keyOnly.serialNumber(), std::nullopt);
  EXPECT_EQ(make<AKI>("2.5.29.35", der::seq({der::tlv(0xA1, {})})).issuerNames(), std::vector<std::string>{});
}

TEST_F(X509ExtensionTest, AccessPoliciesAndDistributionPoints) {
  using AIA = X509Certificate::AuthorityInfoAccessExtension;
  // Six entries go in and two come out, in their original order. Dropped are two whose location is
  // of a kind not turned into text (0xA3 and 0xA5, the latter despite the string inside it), one
  // with an empty OID and one with no location.
  const auto access =
      make<AIA>("1.3.6.1.5.5.7.1.1",
                der::seq({der::seq({der::oid("1.3.6.1.5.5.7.48.1"), der::text(0x86, "http://ocsp")}),
                          der::seq({der::oid("1.3.6.1.5.5.7.48.2"), der::tlv(0xA3, der::seq({}))}),
                          der::seq({der::oid("1.3.6.1.5.5.7.48.2"), der::tlv(0xA5, der::tlv(0xA1, der::utf8("edi")))}),
                          der::seq({der::tlv(0x06, {}), der::text(0x86, "http://empty-oid")}),
                          der::seq({der::oid("1.3.6.1.5.5.7.48.2")}),
                          der::seq({der::oid("1.3.6.1.5.5.7.48.2"), der::text(0x86, "http://ca")})}));
  EXPECT_EQ(access.accessDescriptions(),
            (std::vector<X509Certificate::AuthorityInfoAccess>{{"1.3.6.1.5.5.7.48.1", "http://ocsp"},
                                                               {"1.3.6.1.5.5.7.48.2", "http://ca"}}));

  using CP = X509Certificate::CertificatePoliciesExtension;
  // Covers the optional parts of a policy. The entry with an empty OID is dropped; a policy with
  // no qualifier sequence gets nullopt, and one with an empty sequence gets an empty list.
  const auto policies = make<CP>(
      "2.5.29.32",
      der::seq({der::seq({der::oid("2.23.140.1.2.2")}), der::seq({der::tlv(0x06, {})}),
                der::seq({der::oid("1.2.3"), der::seq({})}),
                der::seq({der::oid("1.2.4"),
                          der::seq({der::seq({der::oid("1.3.6.1.5.5.7.2.1"), der::text(0x16, "http://cps")}),
                                    der::seq({der::oid("1.3.6.1.5.5.7.2.2"),
                                              der::seq({der::seq({der::utf8("Org"), der::seq({der::integer({1})})}),
                                                        der::utf8("Explicit")})}),
                                    der::seq({der::oid("1.3.6.1.5.5.7.2.2"), der::seq({der::utf8("Only text")})}),
                                    der::seq({der::oid("1.2.9")}), der::seq({der::tlv(0x06, {})})})})}));
  // Each user notice yields one string, the first text found: "Org" from the nested notice
  // reference wins over "Explicit", and "Only text" is used when there is no reference. Qualifier
  // 1.2.9 has no value and stays with nullopt, while the qualifier with an empty OID is left out.
  EXPECT_EQ(policies.policies(),
            (std::vector<Policy>{{"2.23.140.1.2.2", std::nullopt},
                                 {"1.2.3", std::vector<Qualifier>{}},
                                 {"1.2.4", std::vector<Qualifier>{{"1.3.6.1.5.5.7.2.1", "http://cps"},
                                                                  {"1.3.6.1.5.5.7.2.2", "Org"},
                                                                  {"1.3.6.1.5.5.7.2.2", "Only text"},
                                                                  {"1.2.9", std::nullopt}}}}));

  using CRL = X509Certificate::CRLDistributionPointsExtension;
  // The address sits two context tags deep, distribution point name and then full name. The middle
  // point carries just a 0x81 field and no name, so it adds nothing and doesn't end the walk.
  const auto points =
      make<CRL>("2.5.29.31", der::seq({der::seq({der::tlv(0xA0, der::tlv(0xA0, der::text(0x86, "http://crl/1")))}),
                                       der::seq({der::tlv(0x81, {0x07, 0x80})}),
                                       der::seq({der::tlv(0xA0, der::tlv(0xA0, der::text(0x86, "http://crl/2")))})}));
  EXPECT_EQ(points.distributionPoints(), (std::vector<std::string>{"http://crl/1", "http://crl/2"}));
}
