/*
 * Checks how signer information is taken out of PKCS#7 signed data, with OpenSSL's reading as the
 * reference. The first two tests build DER with the fixtures or by hand, pass it through PKCS7 to
 * signerInfos, and look at the resulting list or its absence; an empty list and no list are
 * distinct results. The last test bypasses PKCS7 and gives SignatureInfo decoded sequences of bare
 * tags, so that the position and tag of the elements decide the outcome.
 */
#include "KORVANE_PELLIX/approval/SignatureInfo.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/PKCS7.h"
#include "tests/KORVANE_PELLIX/approval/SignedDataFixtures.h"

#include <gtest/gtest.h>

namespace {

using signed_data::Form;

TEST(SignatureInfoTest, SignersReadAsOpenSSLReadsThemWhateverSetsComeBefore) {
  const std::pair<const char*, Form> forms[] = {
      {"certificates", {true, false, true, 1}},
      {"certificates and CRLs", {true, true, true, 2}},
      {"neither certificates nor CRLs", {false, false, true, 2}},
      {"CRLs only, no signed attributes", {false, true, false, 1}},
      {"certificates, no signed attributes", {true, false, false, 2}},
  };
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    const Data der = signed_data::make(form);
    const auto expected = signed_data::signers(der);
    // The reference is checked against the form first; a fixture that lost a signer would
    // otherwise shorten both lists and let the comparison pass.
    ASSERT_EQ(expected.size(), static_cast<size_t>(form.signers));
    auto infos = signerInfos(PKCS7(der));
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const SignatureInfo& info = (*infos)[i];
      const auto& openssl = expected[i];
      EXPECT_TRUE(info.version && info.signerIdentifier && info.digestAlgorithmIdentifier);
      EXPECT_EQ(info.signedAttributes != nullptr, openssl.signedAttributes);
      EXPECT_EQ(info.signatureValueData(), openssl.signature);
      EXPECT_EQ(info.digestAlgorithmCase(), OID::fromRaw(openssl.digestOID));
      EXPECT_EQ(info.signatureAlgorithmCase(), OID::fromRaw(openssl.signatureOID));
      // The table names what it knows as OpenSSL does; an identifier it does not know has none.
      if (info.digestAlgorithmCase()) {
        EXPECT_EQ(info.digestAlgorithmText(), openssl.digestName);
      }
      if (info.signatureAlgorithmCase()) {
        EXPECT_EQ(info.signatureAlgorithmText(), openssl.signatureName);
      }
    }
    // The RSA signer's algorithms are in the table; the EC signer's SHA-384 is not. DER orders
    // the signer set by encoding, so they are found by what they hold.
    size_t named = 0, unnamed = 0;
    for (const auto& info : *infos) {
      if (info.digestAlgorithmText() == "sha256" && info.signatureAlgorithmText() == "rsaEncryption") ++named;
      if (!info.digestAlgorithmCase() && !info.digestAlgorithmText()) ++unnamed;
    }
    EXPECT_EQ(named, 1u);
    // With two signers one is left unnamed, 2 - 1 = 1; with a single RSA signer the count must be
    // 0.
    EXPECT_EQ(unnamed, static_cast<size_t>(form.signers - 1));
  }
}

TEST(SignatureInfoTest, SignedDataWithoutASignerSetHasNone) {
  // Certificates only: an empty signer set, so an empty list.
  auto degenerate = signerInfos(PKCS7(signed_data::make({true, false, true, 0})));
  ASSERT_TRUE(degenerate);
  EXPECT_TRUE(degenerate->empty());

  // Version, digest algorithms and content info, then nothing, or only a [0] set: no signer set.
  const Data shortest = {0x30, 0x21, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07,
                         0x02, 0xA0, 0x14, 0x30, 0x12, 0x02, 0x01, 0x01, 0x31, 0x00, 0x30, 0x0B,
                         0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
  // The added A0 00 is two bytes, so each enclosing length grows by two against the array above:
  // 0x21 to 0x23, 0x14 to 0x16 and 0x12 to 0x14. An edit to the content must keep all three in
  // step.
  const Data onlyCertificates = {0x30, 0x23, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02,
                                 0xA0, 0x16, 0x30, 0x14, 0x02, 0x01, 0x01, 0x31, 0x00, 0x30, 0x0B, 0x06, 0x09,
                                 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01, 0xA0, 0x00};
  EXPECT_FALSE(signerInfos(PKCS7(shortest)));
  EXPECT_FALSE(signerInfos(PKCS7(onlyCertificates)));
}

TEST(SignatureInfoTest, ASignerIsSplitByPositionAndByItsFourthElement) {
  // A SignerInfo SEQUENCE of empty elements with these tags.
  auto signer = [](std::vector<uint8_t> tags) {
    // Each element takes two bytes, a tag and a zero length, so six tags give a SEQUENCE length of
    // 12. The single length byte holds up to 63 tags; 64 would give 0x80, which is no longer a
    // short-form length.
    Data der{0x30, static_cast<uint8_t>(2 * tags.size())};
    for (auto tag : tags) der.insert(der.end(), {tag, 0x00});
    return ASN1DERDecoder::decode(der).front();
  };
  // The fourth tag 0xA0 marks signed attributes and moves the signature to the sixth element.
  // Without it, as in the next case, the fourth element is already the signature algorithm and the
  // fifth is the signature.
  const SignatureInfo withAttributes(signer({0x02, 0x30, 0x30, 0xA0, 0x30, 0x04}));
  ASSERT_TRUE(withAttributes.signedAttributes);
  EXPECT_EQ(withAttributes.signedAttributes->identifier()->rawValue, 0xA0);
  EXPECT_EQ(withAttributes.signature->identifier()->rawValue, 0x04);

  const SignatureInfo without(signer({0x02, 0x30, 0x30, 0x30, 0x04}));
  EXPECT_FALSE(without.signedAttributes);
  EXPECT_EQ(without.signatureAlgorithm->identifier()->rawValue, 0x30);
  EXPECT_EQ(without.signature->identifier()->rawValue, 0x04);

  // Two elements fill the version and the signer identifier; the fields past the end stay null,
  // and the accessors built on them return nothing.
  const SignatureInfo cut(signer({0x02, 0x30}));
  EXPECT_TRUE(cut.signerIdentifier);
  EXPECT_FALSE(cut.digestAlgorithmIdentifier || cut.signatureAlgorithm || cut.signature);
  EXPECT_FALSE(cut.signatureValueData());
  EXPECT_FALSE(cut.digestAlgorithmText());
  const SignatureInfo none(nullptr);
  EXPECT_FALSE(none.version);
}

}  // namespace
