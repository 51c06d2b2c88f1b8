/*
 * Wraps contents of chosen lengths in a DER SEQUENCE and checks the header, the total size and the
 * unchanged contents behind it.
 */
#include "KORVANE_PELLIX/crypto/ASN1DEREncoder.h"

#include <gtest/gtest.h>

TEST(ASN1DEREncoderTest, SequenceUsesShortestLengthForm) {
  // The lengths sit at the edges of each form: 127 still fits one byte, 128 needs 0x81 in front,
  // 65536 takes three length bytes.
  const std::pair<size_t, Data> cases[] = {
      {0, {0x30, 0x00}},
      {127, {0x30, 0x7f}},
      {128, {0x30, 0x81, 0x80}},
      {255, {0x30, 0x81, 0xff}},
      {256, {0x30, 0x82, 0x01, 0x00}},
      {65536, {0x30, 0x83, 0x01, 0x00, 0x00}},
  };
  for (const auto& [length, header] : cases) {
    const Data content(length, 0xab);
    const Data out = ASN1DEREncoder::sequence(content);
    ASSERT_EQ(out.size(), header.size() + length) << length;
    EXPECT_EQ(Data(out.begin(), out.begin() + static_cast<long>(header.size())), header) << length;
    EXPECT_EQ(Data(out.begin() + static_cast<long>(header.size()), out.end()), content) << length;
  }
}
