/*
 * Checks Base64 in both directions: encoding to one padded line, strict decoding that refuses
 * stray characters, and decoding that skips them. Both decoding tests go through one helper, which
 * turns the optional bytes into optional text so that a refusal stays distinct from an empty
 * result.
 */
#include "platform/foundation/Data.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::optional<std::string> decoded(std::string_view text, Base64DecodingOptions options) {
  auto data = dataFromBase64(text, options);
  if (!data) return std::nullopt;
  return stringFromBytes(*data);
}

TEST(Base64Test, EncodesOnOneLineWithPadding) {
  auto env = Environment::make();
  // One byte leaves 8 bits, which fill two characters and take two "="; two bytes fill three
  // characters and take one.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"DEVICE_UUID:1234:pass", "REVWSUNFX1VVSUQ6MTIzNDpwYXNz"}};
  for (auto [plain, encoded] : cases) EXPECT_EQ(base64EncodedString(dataFromString(plain)), encoded) << plain;

  // Three bytes of 0xFB split into the 6-bit values 62, 63, 47 and 59, which is "+/v7". 3000
  // divides by 3, so there is no padding.
  Data big(3000, 0xFB);  // long input still gets no line breaks, and uses "+" and "/"
  auto text = base64EncodedString(big);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(dataFromBase64(text), big);
  EXPECT_EQ(base64EncodedString(Data{0xFB, 0xFF}), "+/8=");
}

TEST(Base64Test, StrictDecodingRefusesWhatIsNotPlainPaddedBase64) {
  auto env = Environment::make();
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Zm9vYg==", "foob"},
      {"Zm8=", "fo"},
      {"", ""},
      {"Zm9vYg", std::nullopt},      // padding required
      {"Zm9vYg=", std::nullopt},     // padding short
      {"Zm9v\nYg==", std::nullopt},  // no line breaks
      {"Zm9v Yg==", std::nullopt},   // no blanks
      {" Zm9v", std::nullopt},
      {"Zm9v*g==", std::nullopt},  // outside the alphabet
      {"Zm=vYg==", std::nullopt},  // "=" inside
      {"Zg===", std::nullopt},
      {"Z===", std::nullopt},
      {"Zm9vY", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(decoded(text, Base64DecodingOptions::none), expected) << text;
}

TEST(Base64Test, LenientDecodingSkipsEveryCharacterOutsideTheAlphabet) {
  auto env = Environment::make();
  // Skipping comes first and the padding rules then apply to what is left: " Zm 9v*Yg ==" becomes
  // "Zm9vYg==", while "Zm9vYg" still has just six characters and is refused. Text with nothing
  // left decodes to empty data, not to a failure.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Zm9v\r\nYg==", "foob"},
      {"Zm9v\nYg==\n", "foob"},
      {" Zm 9v*Yg ==", "foob"},
      {"-----Zm9v-----", "foo"},
      {"Zm9vYg", std::nullopt},  // still a whole number of quads
      {"Zm=9v", std::nullopt},   // nothing after the padding
      {"\n\n", ""}};
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(decoded(text, Base64DecodingOptions::ignoreUnknownCharacters), expected) << text;
}

}  // namespace
