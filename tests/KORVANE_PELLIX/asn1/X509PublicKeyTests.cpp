/*
 * Checks how a SubjectPublicKeyInfo is taken apart: algorithm OID, name and parameters, the key
 * bytes, and the DER encoding made again from the decoded tree. Which bytes count as the key
 * depends on the algorithm: the modulus for RSA, the whole point for EC, and nothing for DSA or an
 * unknown OID.
 */
#include "KORVANE_PELLIX/asn1/X509PublicKey.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ASN1Object> node(const Data& encoded) { return ASN1DERDecoder::decode(encoded).at(0); }

}  // namespace

using X509PublicKeyTest = ASN1Test;

TEST_F(X509PublicKeyTest, AlgorithmsAndKeys) {
  // A 2048-bit modulus with its sign byte.
  Data modulusBytes(257, 0x00);
  // With its top bit set, 0xC5 would make the INTEGER negative, so DER needs the 0x00 before it.
  // That makes 257 bytes, of which keyData() returns 256.
  modulusBytes[1] = 0xC5;
  // The leading 0x00 is the BIT STRING's count of unused bits, not part of the key.
  auto spki = [](const Data& algorithm, const Data& key) {
    Data bits{0x00};
    bits.insert(bits.end(), key.begin(), key.end());
    return node(der::seq({algorithm, der::tlv(0x03, bits)}));
  };
  const Data rsaAlgorithm = der::seq({der::oid("1.2.840.113549.1.1.1"), der::tlv(0x05, {})});
  const X509PublicKey rsa(spki(rsaAlgorithm, der::seq({der::tlv(0x02, modulusBytes), der::integer({1, 0, 1})})));
  EXPECT_EQ(rsa.algorithmOID(), "1.2.840.113549.1.1.1");
  EXPECT_EQ(rsa.algorithmName(), "rsaEncryption");
  // The NULL parameters of RSA are reported as no parameters.
  EXPECT_EQ(rsa.algorithmParameters(), std::nullopt);
  ASSERT_TRUE(rsa.keyData());
  EXPECT_EQ(rsa.keyData()->size(), 256u);
  EXPECT_EQ(rsa.keyData()->front(), 0xC5);
  const Data encoded = *rsa.derEncodedKey();
  // 0x82 announces two length bytes, and 0x0122 is 290: 15 for the algorithm and 275 for the bit
  // string. With the four header bytes the total is 294.
  EXPECT_EQ(Data(encoded.begin(), encoded.begin() + 4), (Data{0x30, 0x82, 0x01, 0x22}));
  EXPECT_EQ(encoded.size(), 294u);

  // This INTEGER claims 16 bytes and has one, so no modulus can be read.
  EXPECT_EQ(X509PublicKey(spki(rsaAlgorithm, {0x02, 0x10, 0x01})).keyData(), std::nullopt);
  // 0x04 marks an uncompressed point, followed by two 32-byte coordinates.
  Data point{0x04};
  point.insert(point.end(), 64, 0x11);
  const X509PublicKey ec(spki(der::seq({der::oid("1.2.840.10045.2.1"), der::oid("1.2.840.10045.3.1.7")}), point));
  EXPECT_EQ(ec.keyData(), point);
  EXPECT_EQ(ec.algorithmParameters(), "1.2.840.10045.3.1.7");
  const X509PublicKey dsa(spki(der::seq({der::oid("1.2.840.10040.4.1")}), point));
  EXPECT_EQ(dsa.algorithmName(), "dsa");
  EXPECT_EQ(dsa.keyData(), std::nullopt);
  const X509PublicKey unknown(spki(der::seq({der::oid("1.3.101.112")}), point));
  EXPECT_EQ(unknown.algorithmOID(), "1.3.101.112");
  EXPECT_EQ(unknown.algorithmName(), std::nullopt);
  EXPECT_EQ(unknown.keyData(), std::nullopt);
  // An INTEGER instead of a sequence: the accessors find no children, and encoding puts its single
  // content byte under a SEQUENCE tag.
  const X509PublicKey empty(node(der::tlv(0x02, {0x01})));
  EXPECT_EQ(empty.algorithmOID(), std::nullopt);
  EXPECT_EQ(empty.derEncodedKey(), (Data{0x30, 0x01, 0x01}));
  EXPECT_EQ(empty.keyData(), std::nullopt);
}
