/*
 * Checks the text form of UUID: fresh values follow the version 4 layout and do not repeat, and
 * parsing takes either case but only the dashed shape.
 */
#include "platform/foundation/UUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Upper-case 8-4-4-4-12 hexadecimal, version 4, RFC 4122 variant.
bool isVersion4Text(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The groups 8-4-4-4-12 put dashes at 8, 8+1+4 = 13, 18 and 23.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    char c = text[i];
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where the
  // variant bits 10xx allow only 8, 9, A or B.
  return text[14] == '4' && std::string("89AB").find(text[19]) != std::string::npos;
}

TEST(UUIDTest, FreshOnesAreRandomVersion4InUpperCase) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    auto text = UUID().uuidString();
    EXPECT_TRUE(isVersion4Text(text)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ParsesEitherCaseAndRefusesOtherShapes) {
  // The version digit here is d, so parsing is not limited to version 4.
  auto parsed = UUID::fromString("6f9619ff-8b86-d011-b42d-00c04fc964ff");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->uuidString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  for (const char* bad : {"", "6F9619FF8B86D011B42D00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964F",
                          "6F9619FF-8B86-D011-B42D_00C04FC964FF", "GF9619FF-8B86-D011-B42D-00C04FC964FF"})
    EXPECT_FALSE(UUID::fromString(bad).has_value()) << bad;
}

}  // namespace
