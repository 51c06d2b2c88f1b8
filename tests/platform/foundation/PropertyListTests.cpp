/*
 * Checks property lists written and read as XML and binary, the typed access to their values, and
 * the file helpers. One sample dictionary, everyType, feeds the round trip, the comparison with
 * fixed bytes and the truncated input. Most tests work on data in memory, and only the last one
 * writes files, inside the container of its own environment.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Dictionary = PropertyListValue::Dictionary;
using Array = PropertyListValue::Array;

// Builds a dictionary that holds every value type, including non-ASCII text, a negative integer
// and nested containers. The date is a parameter because the formats keep different precision. The
// bytes in the libplist test are fixed, so a key added here must also be erased from the expected
// value there.
Dictionary everyType(Date when) {
  return Dictionary{{"name", "Tên ố"},
                    {"count", -42},
                    {"ratio", 0.1},
                    {"on", true},
                    {"when", when},
                    {"blob", Data{0x00, 0x01, 0xFF}},
                    {"list", Array{"a", 1}},
                    {"nested", Dictionary{{"k", "v"}}},
                    {"empty", ""}};
}

TEST(PropertyListTest, EveryTypeSurvivesBothFormats) {
  // XML keeps whole seconds of a date, binary microseconds.
  const std::pair<PropertyListFormat, Date> cases[] = {{PropertyListFormat::binary, Date(700000000.25)},
                                                       {PropertyListFormat::xml, Date(700000000.0)},
                                                       {PropertyListFormat::binary, Date(-3600.5)}};
  // The date before the reference point, -3600.5, checks that sign and fraction survive together.
  for (auto [format, when] : cases) {
    PropertyListValue original(everyType(when));
    auto data = PropertyListSerialization::data(original, format);
    // An assertion, because the data is dereferenced two lines further on.
    ASSERT_TRUE(data);
    PropertyListFormat found{};
    // The reader is not told the format: it detects it from the data and reports it through the
    // second argument.
    auto back = PropertyListSerialization::propertyList(*data, &found);
    ASSERT_TRUE(back) << static_cast<int>(format);
    EXPECT_EQ(found, format);
    EXPECT_EQ(*back, original) << static_cast<int>(format) << " " << when.timeIntervalSinceReferenceDate();
  }
}

// Input from another writer catches a mistake that the reader and writer here might share, which a
// round trip alone would hide.
TEST(PropertyListTest, ReadsABinaryFileThatLibplistWrote) {
  // A binary property list with a UTF-16 string, a negative integer, a real, a date and nesting.
  const Data file = {
      0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd8, 0x01, 0x03, 0x05, 0x07, 0x09, 0x0b, 0x0d, 0x11, 0x02,
      0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0e, 0x12, 0x54, 0x6e, 0x61, 0x6d, 0x65, 0x65, 0x00, 0x54, 0x00, 0xea, 0x00,
      0x6e, 0x00, 0x20, 0x1e, 0xd1, 0x55, 0x63, 0x6f, 0x75, 0x6e, 0x74, 0x13, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xff, 0xd6, 0x55, 0x72, 0x61, 0x74, 0x69, 0x6f, 0x23, 0x3f, 0xb9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9a, 0x52,
      0x6f, 0x6e, 0x09, 0x54, 0x77, 0x68, 0x65, 0x6e, 0x33, 0x41, 0xc4, 0xdc, 0x93, 0x80, 0x20, 0x00, 0x00, 0x54,
      0x62, 0x6c, 0x6f, 0x62, 0x43, 0x00, 0x01, 0xff, 0x54, 0x6c, 0x69, 0x73, 0x74, 0xa2, 0x0f, 0x10, 0x51, 0x61,
      0x10, 0x01, 0x56, 0x6e, 0x65, 0x73, 0x74, 0x65, 0x64, 0xd1, 0x13, 0x14, 0x51, 0x6b, 0x51, 0x76, 0x08, 0x19,
      0x1e, 0x29, 0x2f, 0x38, 0x3e, 0x47, 0x4a, 0x4b, 0x50, 0x59, 0x5e, 0x62, 0x67, 0x6a, 0x6c, 0x6e, 0x75, 0x78,
      0x7a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7c};
  auto value = PropertyListSerialization::propertyList(file);
  ASSERT_TRUE(value);
  Dictionary expected = everyType(Date(700000000.25));
  // The fixed bytes do not hold this entry of the shared sample, so it is taken out before
  // comparing.
  expected.erase("empty");
  EXPECT_EQ(*value, PropertyListValue(expected));
}

TEST(PropertyListTest, ReadsHandWrittenXml) {
  // The XML declaration follows the opening parenthesis directly, because XML allows nothing
  // before it, not even a line break.
  const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>baseURL</key><string>https://127.0.0.1:8443/api &amp; more</string>
  <key>timeout</key><integer>60</integer>
  <key>ratio</key><real>1.5</real>
  <key>enabled</key><false/>
  <key>since</key><date>2001-01-02T00:00:00Z</date>
  <key>key</key><data>AAE=</data>
  <key>links</key><array><string>help</string><integer>-7</integer></array>
</dict>
</plist>)";
  auto value = PropertyListSerialization::propertyList(dataFromString(text));
  ASSERT_TRUE(value);
  // The entity "&amp;" is read as "&", and the date one day after the start of 2001 becomes 86400
  // seconds. The number types stay apart: 60 is an integer and 1.5 a real.
  EXPECT_EQ(*value, PropertyListValue(Dictionary{{"baseURL", "https://127.0.0.1:8443/api & more"},
                                                 {"timeout", 60},
                                                 {"ratio", 1.5},
                                                 {"enabled", false},
                                                 {"since", Date(86400)},
                                                 {"key", Data{0, 1}},
                                                 {"links", Array{"help", -7}}}));
}

TEST(PropertyListTest, MalformedInputGivesNothing) {
  // Real output is cut below, so that case starts like a proper file and fails only because its
  // end is gone. Binary property lists keep the trailer that leads to the objects at the end.
  auto binary = *PropertyListSerialization::data(PropertyListValue(everyType(Date(5))), PropertyListFormat::binary);
  const std::pair<const char*, Data> cases[] = {
      {"empty", Data{}},
      {"garbage", dataFromString("not a property list")},
      {"unclosed XML", dataFromString("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
      {"binary cut in half", Data(binary.begin(), binary.begin() + binary.size() / 2)},
      {"binary header only", dataFromString("bplist00")}};
  // The label is printed on failure, since the data itself would say little.
  for (const auto& [what, data] : cases) EXPECT_FALSE(PropertyListSerialization::propertyList(data)) << what;
}

TEST(PropertyListTest, TypedAccessorsGiveNothingForAnotherType) {
  // In C++ 1, 1.0 and true convert into one another. Here each keeps its own type, and for each
  // value exactly one of the eight accessors answers.
  const PropertyListValue values[] = {"1", 1, 1.0, true, Date(1), Data{1}, Array{}, Dictionary{}};
  for (const auto& value : values) {
    auto type = value.type();
    EXPECT_EQ(value.string().has_value(), type == PropertyListType::string);
    EXPECT_EQ(value.integer().has_value(), type == PropertyListType::integer);
    EXPECT_EQ(value.real().has_value(), type == PropertyListType::real);
    EXPECT_EQ(value.boolean().has_value(), type == PropertyListType::boolean);
    EXPECT_EQ(value.date().has_value(), type == PropertyListType::date);
    EXPECT_EQ(value.data().has_value(), type == PropertyListType::data);
    // Containers come back as pointers, so null takes the place of an empty optional for another
    // type.
    EXPECT_EQ(value.array() != nullptr, type == PropertyListType::array);
    EXPECT_EQ(value.dictionary() != nullptr, type == PropertyListType::dictionary);
  }
  PropertyListValue nested(Dictionary{{"a", Dictionary{{"b", 2}}}});
  ASSERT_NE(nested.value("a"), nullptr);
  // The chained call is possible only because the assertion above has ruled out null. value()
  // gives null for a missing key and also when it is asked of something that is no dictionary,
  // such as the integer 3 below.
  EXPECT_EQ(nested.value("a")->value("b")->integer(), 2);
  EXPECT_EQ(nested.value("missing"), nullptr);
  EXPECT_EQ(PropertyListValue(3).value("a"), nullptr);
}

TEST(PropertyListTest, BinaryDatesKeepTheirExactValue) {
  // Sends one date through the binary format and returns its seconds. The date sits first in an
  // array with a second element, so it is read back as part of a container through front().
  auto written = [](double seconds) {
    auto data =
        PropertyListSerialization::data(PropertyListValue(Array{Date(seconds), "x"}), PropertyListFormat::binary);
    auto back = PropertyListSerialization::propertyList(*data);
    return back->array()->front().date()->timeIntervalSinceReferenceDate();
  };
  // EXPECT_EQ compares doubles without tolerance, so the last bit counts: 0.1 * 3 is slightly more
  // than 0.3 and must come back that way.
  for (double seconds : {700000000.123456789, 123.000001, -0.25, 1e12, -1e12, 0.1 * 3})
    EXPECT_EQ(written(seconds), seconds);
  // Infinities are clamped to the limits of a signed 32-bit integer. Finite values are not: 1e12
  // above lies far beyond those limits and is kept.
  EXPECT_EQ(written(HUGE_VAL), 2147483647.0);
  EXPECT_EQ(written(-HUGE_VAL), -2147483648.0);
}

TEST(PropertyListTest, DictionaryFileNeedsADictionaryAtItsTop) {
  auto environment = Environment::make();
  auto folder = environment->containerPath() / "tmp";
  // Writes the value as XML and returns its path, so a call can stand directly inside an
  // expectation.
  auto write = [&](const char* name, const PropertyListValue& value) {
    auto path = folder / name;
    EXPECT_TRUE(writeData(*PropertyListSerialization::data(value, PropertyListFormat::xml), path));
    return path;
  };
  EXPECT_EQ(dictionaryContentsOfFile(write("dict.plist", Dictionary{{"a", 1}})), (Dictionary{{"a", 1}}));
  // This call also creates the file that the next line reads. That line succeeds, which shows that
  // the file is valid and is refused here only for its top-level type.
  EXPECT_FALSE(dictionaryContentsOfFile(write("array.plist", Array{1})));
  EXPECT_TRUE(propertyListContentsOfFile(folder / "array.plist"));
  // A file that does not exist gives the same empty result as one of the wrong type.
  EXPECT_FALSE(dictionaryContentsOfFile(folder / "missing.plist"));
}

}  // namespace
