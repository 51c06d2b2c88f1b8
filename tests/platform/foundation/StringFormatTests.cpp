/*
 * Checks printf-style formatting with typed arguments, "%@" for objects and numbers, and
 * positional arguments.
 */
#include "platform/foundation/StringFormat.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(StringFormatTest, FormatsThePosixConversions) {
  auto env = Environment::make();
  EXPECT_EQ(stringWithFormat("%02X", uint8_t{0x0A}), "0A");
  EXPECT_EQ(stringWithFormat("%02X%02X", uint8_t{0xFF}, 7), "FF07");
  EXPECT_EQ(stringWithFormat("%02x", int8_t{-1}), "ff");  // the type's own width
  // An int is four bytes wide, so the same -1 gives eight digits here.
  EXPECT_EQ(stringWithFormat("%X", -1), "FFFFFFFF");
  EXPECT_EQ(stringWithFormat("%d / %ld", -5, int64_t{1} << 40), "-5 / 1099511627776");
  EXPECT_EQ(stringWithFormat("%@: %@", std::string("name"), "Nguy\xe1\xbb\x85n"), "name: Nguy\xe1\xbb\x85n");
  EXPECT_EQ(stringWithFormat("%.2f", 1234.5), "1234.50");  // "." whatever the locale
  // The integer is converted for "%f", where C's printf would have undefined behaviour.
  EXPECT_EQ(stringWithFormat("%.2f", 2), "2.00");
  EXPECT_EQ(stringWithFormat("%5d|%-4@|%%", 42, "ab"), "   42|ab  |%");
  EXPECT_EQ(stringWithFormat("%2$@ %1$@", "a", "b"), "b a");
  // Only the literal space between the two conversions remains.
  EXPECT_EQ(stringWithFormat("%d %@"), " ");  // missing arguments print nothing
  EXPECT_EQ(stringWithFormat("%@ %@", 12, 0.1), "12 0.1");
}

}  // namespace
