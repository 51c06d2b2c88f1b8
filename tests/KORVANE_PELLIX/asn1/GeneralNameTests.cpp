/*
 * Decodes one encoded general name per table row and compares the text read from it, or the lack
 * of one, with the expected value. Rows without text cover forms that have no text reading as well
 * as empty or unsuitable content.
 */
#include "KORVANE_PELLIX/asn1/GeneralName.h"

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

namespace {

std::optional<std::string> generalName(const Data& encoded) {
  const auto nodes = ASN1DERDecoder::decode(encoded);
  // at(0) throws when nothing was decoded, so a bad row fails the test instead of reading past the
  // end.
  return generalNameText(*nodes.at(0));
}

}  // namespace

using GeneralNameTest = ASN1Test;

TEST_F(GeneralNameTest, EachForm) {
  const Data name = der::seq({der::rdn("2.5.4.3", der::utf8("Dir"))});
  // The tag's low five bits choose the form. Address bytes are written as decimals joined by dots
  // whatever their count, so sixteen bytes of 0x01 give sixteen ones. In the registered ID, 0x2A
  // is 42 = 1 * 40 + 2, hence 1.2.3.4.
  const std::pair<Data, std::optional<std::string>> cases[] = {
      {der::tlv(0xA0, der::cat({der::oid("1.3.6.1.4.1.311.20.2.3"), der::tlv(0xA0, der::utf8("upn@example"))})),
       "upn@example"},
      {der::tlv(0xA0, {}), std::nullopt},
      {der::tlv(0xA0, der::cat({der::oid("1.2.3"), der::tlv(0xA0, der::integer({1}))})), std::nullopt},
      {der::text(0x81, "who@example.com"), "who@example.com"},
      {der::text(0x82, "www.example.com"), "www.example.com"},
      {der::tlv(0xA3, der::seq({})), std::nullopt},
      {der::tlv(0xA4, name), "CN=Dir"},
      {der::tlv(0xA4, der::seq({})), std::nullopt},
      {der::tlv(0xA5, der::tlv(0xA1, der::utf8("party"))), std::nullopt},
      {der::text(0x86, "http://example.com/x"), "http://example.com/x"},
      {der::tlv(0x87, {0xC0, 0xA8, 0x01, 0x0A}), "192.168.1.10"},
      {der::tlv(0x87, {0x0A, 0x00, 0x00, 0x01}), "10.0.0.1"},  // also reads as UTF-8 text
      {der::tlv(0x87, Data(16, 0x01)), "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1"},
      {der::tlv(0x88, {0x2A, 0x03, 0x04}), "1.2.3.4"},
      {der::tlv(0x88, {}), std::nullopt},
      {der::seq({}), std::nullopt},
      {der::tlv(0x89, {0x41}), std::nullopt},
      {der::tlv(0x4F, {0x41}), std::nullopt},  // low bits 15 count as otherName, which needs children
  };
  for (const auto& [encoded, expected] : cases) {
    EXPECT_EQ(generalName(encoded), expected) << ::testing::PrintToString(encoded);
  }
  EXPECT_EQ(generalNameText(*ASN1Object::make()), std::nullopt);
}
