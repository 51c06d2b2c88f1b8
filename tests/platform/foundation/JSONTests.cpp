/*
 * Pins down how JSON text is read, queried and written. Text goes through JSONSerialization into
 * an ordered value, the field helpers then read it by strict type, and writing turns it back into
 * text under option flags. Bad input gives an empty optional, with a message where the caller
 * passes a string for one, rather than an exception. Two helpers carry the round trip: one parses
 * with fragments allowed, the other writes.
 */
#include "platform/foundation/JSON.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A failed parse is recorded without stopping the test, and a null value is returned so that the
// caller's remaining checks can still run.
JSON parsed(std::string_view text) {
  auto value = JSONSerialization::jsonObject(text, JSONSerialization::ReadingOptions::fragmentsAllowed);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(JSON());
}

// A refused write becomes a marker text, so a comparison fails with something readable instead of
// reading an empty optional.
std::string written(const JSON& value, JSONWritingOptions options = JSONWritingOptions::none) {
  return JSONSerialization::string(value, options).value_or("<nothing>");
}

// Each row gives the one answer every typed read must return for the same field, with nullopt
// meaning that the read refuses the value.
TEST(JSONFieldTest, TypedReadsFollowTheStrictRules) {
  auto env = Environment::make();
  struct Case {
    const char* text;
    std::optional<int64_t> integer;
    std::optional<bool> boolean;
    std::optional<double> number;
    std::optional<std::string> string;
  };
  // Numbers never read as booleans, nor booleans as numbers, and the string "0" stays a string. A
  // double reads as an integer only when it is whole and fits: 5.0 gives 5, 5.5 and 1e300 give
  // nothing. As doubles, 9223372036854775807 and 9223372036854775808 round to the same value, yet
  // only the first is an integer, so the range check cannot rest on the rounded double. The last
  // rows cover a missing key and a top level that is not an object.
  const Case cases[] = {
      {R"({"v": 0})", 0, std::nullopt, 0.0, std::nullopt},
      {R"({"v": -42})", -42, std::nullopt, -42.0, std::nullopt},
      {R"({"v": 5.0})", 5, std::nullopt, 5.0, std::nullopt},
      {R"({"v": 5.5})", std::nullopt, std::nullopt, 5.5, std::nullopt},
      {R"({"v": 1e3})", 1000, std::nullopt, 1000.0, std::nullopt},
      {R"({"v": 9223372036854775807})", INT64_MAX, std::nullopt, 9223372036854775807.0, std::nullopt},
      {R"({"v": 9223372036854775808})", std::nullopt, std::nullopt, 9223372036854775808.0, std::nullopt},
      {R"({"v": -9223372036854775808})", INT64_MIN, std::nullopt, -9223372036854775808.0, std::nullopt},
      {R"({"v": 1e300})", std::nullopt, std::nullopt, 1e300, std::nullopt},
      {R"({"v": "0"})", std::nullopt, std::nullopt, std::nullopt, "0"},
      {R"({"v": true})", std::nullopt, true, std::nullopt, std::nullopt},
      {R"({"v": false})", std::nullopt, false, std::nullopt, std::nullopt},
      {R"({"v": null})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"({"v": [1]})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"({"v": {}})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"({"w": 1})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"([1])", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"(7)", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    JSON value = parsed(c.text);
    EXPECT_EQ(integerField(value, "v"), c.integer) << c.text;
    EXPECT_EQ(boolField(value, "v"), c.boolean) << c.text;
    EXPECT_EQ(doubleField(value, "v"), c.number) << c.text;
    EXPECT_EQ(stringField(value, "v"), c.string) << c.text;
    // The unordered json type reads the same.
    auto plain = nlohmann::json::parse(c.text);
    EXPECT_EQ(integerField(plain, "v"), c.integer) << c.text;
    EXPECT_EQ(boolField(plain, "v"), c.boolean) << c.text;
  }
}

TEST(JSONFieldTest, ContainerReadsGiveNothingForAnotherType) {
  auto env = Environment::make();
  // The text field holds "[]" to show that a string is not parsed again into an array.
  JSON value = parsed(R"({"list": [1, "a"], "map": {"k": 1}, "text": "[]"})");
  ASSERT_TRUE(arrayField(value, "list"));
  EXPECT_EQ(arrayField(value, "list")->size(), 2u);
  EXPECT_EQ(integerField(*objectField(value, "map"), "k"), 1);
  EXPECT_EQ(arrayField(value, "map"), std::nullopt);
  EXPECT_EQ(arrayField(value, "text"), std::nullopt);
  EXPECT_EQ(objectField(value, "list"), std::nullopt);
  EXPECT_EQ(objectField(value, "missing"), std::nullopt);
  // findField returns a pointer, so a missing key is a null pointer here rather than an empty
  // optional.
  EXPECT_EQ(findField(value, "missing"), nullptr);
}

TEST(JSONReadingTest, FragmentsOnlyWhenAllowedAndBadTextNeverThrows) {
  auto env = Environment::make();
  using Options = JSONSerialization::ReadingOptions;
  const std::pair<const char*, bool> cases[] = {
      // text, whether it is a top-level fragment
      {"7", true},           {R"("text")", true},         {"true", true}, {"null", true}, {"[]", false},
      {R"({"a":1})", false}, {" \n{\"a\":[1,2]} ", false}};
  // Without the option only arrays and objects pass at the top level, so the expected result is
  // the opposite of the fragment flag; with it, every row parses.
  for (auto [text, fragment] : cases) {
    EXPECT_EQ(JSONSerialization::jsonObject(text).has_value(), !fragment) << text;
    EXPECT_TRUE(JSONSerialization::jsonObject(text, Options::fragmentsAllowed).has_value()) << text;
  }
  // Besides broken syntax, the list has a trailing comma, single quotes, two values in a row, NaN,
  // and bytes that are not valid UTF-8, both outside and inside a string.
  const char* bad[] = {"", "{", R"({"a":})", "[1,]", "{'a':1}", "nul", "[1] [2]", "\xff", "[\"\xc3\"]", "NaN"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_EQ(JSONSerialization::jsonObject(text, Options::fragmentsAllowed, &error), std::nullopt) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // The 100000 brackets are balanced, so depth alone is the reason for refusal. A reader that
  // recursed without a limit could exhaust the stack here.
  std::string deep(100000, '[');
  EXPECT_EQ(JSONSerialization::jsonObject(deep + std::string(100000, ']')), std::nullopt);
}

TEST(JSONReadingTest, TheWholeTextIsOneValueWithOnlyWhiteSpaceAfterIt) {
  auto env = Environment::make();
  using Options = JSONSerialization::ReadingOptions;
  using namespace std::string_literals;
  // The s suffix keeps the length of each literal, so the NUL and what follows it reach the
  // parser; a plain C string would end at the NUL and leave a valid document. A vertical tab also
  // counts as garbage, since JSON white space is only space, tab, line feed and carriage return.
  const std::string refused[] = {"{}\0"s, "{}\0{\"admin\":true}"s, "[1]\0garbage"s, "7\0 8"s, "{\"a\":\"x\0y\"}"s,
                                 "\0[]"s, "[1] ,"s, "{} {}"s, "\"text\" x"s, "[] \v"s,
                                 // A megabyte behind a NUL, as a hostile reply would send it.
                                 "{\"ok\":1}\0"s + std::string(1 << 20, 'A')};
  for (const auto& text : refused) {
    std::string error;
    EXPECT_EQ(JSONSerialization::jsonObject(text, Options::fragmentsAllowed, &error), std::nullopt)
        << text.substr(0, 40);
    EXPECT_FALSE(error.empty());
    // The byte overload must refuse the same input, so neither entry point may stop at a NUL.
    Data bytes(text.begin(), text.end());
    EXPECT_EQ(JSONSerialization::jsonObject(bytes, Options::fragmentsAllowed), std::nullopt) << text.substr(0, 40);
  }
  EXPECT_EQ(parsed("[1] \t\r\n "), JSON::array({1}));
}

TEST(JSONReadingTest, NumbersBeyondInt64ReadAsDoubles) {
  auto env = Environment::make();
  struct Case {
    const char* text;
    double value;
    std::optional<int64_t> integer;
  };
  // -9223372036854775809 rounds to the same double as INT64_MIN, but its integer read must be
  // empty. The value just past the upper end must not wrap round to a negative number either.
  const Case cases[] = {
      {"-9223372036854775808", -9223372036854775808.0, INT64_MIN},
      {"9223372036854775807", 9223372036854775807.0, INT64_MAX},
      {"-9223372036854775809", -9223372036854775809.0, std::nullopt},
      {"9223372036854775808", 9223372036854775808.0, std::nullopt},
      {"18446744073709551616", 18446744073709551616.0, std::nullopt},
      {"-1e300", -1e300, std::nullopt},
  };
  for (const auto& c : cases) {
    JSON value = parsed(c.text);
    EXPECT_EQ(doubleValue(value), c.value) << c.text;
    EXPECT_EQ(integerValue(value), c.integer) << c.text << ": no wrapped integer";
  }
}

TEST(JSONReadingTest, ObjectsKeepDocumentOrderAndTheLastOfARepeatedKey) {
  auto env = Environment::make();
  // The repeated key keeps its first position, second in the object, but takes its last value:
  // alpha stays between zeta and mid and becomes 4.
  JSON value = parsed(R"({"zeta": 1, "alpha": 2, "mid": 3, "alpha": 4})");
  std::vector<std::string> keys;
  for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_EQ(integerField(value, "alpha"), 4);
  EXPECT_EQ(written(value), R"({"zeta":1,"alpha":4,"mid":3})");
}

TEST(JSONWritingTest, CompactTextFollowsThePlatformsRules) {
  auto env = Environment::make();
  using W = JSONWritingOptions;
  JSON value;
  value["url"] = "https://a.b/c";
  value["name"] = "Nguyễn Văn A";
  value["count"] = 3;
  value["ratio"] = 0.1;
  value["whole"] = 2.0;
  value["big"] = 1e21;
  value["quote"] = "a\"b\\c\n\x01";
  value["flag"] = true;
  value["none"] = nullptr;
  value["list"] = JSON::array({1, "x"});
  value["empty"] = JSON::object();

  EXPECT_EQ(written(value),
            R"({"url":"https:\/\/a.b\/c","name":"Nguyễn Văn A","count":3,"ratio":0.1,"whole":2,)"
            R"("big":1e+21,"quote":"a\"b\\c\n\u0001","flag":true,"none":null,"list":[1,"x"],"empty":{}})");
  EXPECT_EQ(written(value["url"], W::fragmentsAllowed | W::withoutEscapingSlashes), R"("https://a.b/c")");
  // Sorting reaches nested objects too: d and c inside a are reordered as well.
  EXPECT_EQ(written(JSON{{"b", 1}, {"a", JSON{{"d", 1}, {"c", 2}}}}, W::sortedKeys), R"({"a":{"c":2,"d":1},"b":1})");
  EXPECT_EQ(written(JSON{{"a", JSON::array({1, 2})}}, W::prettyPrinted), "{\n  \"a\" : [\n    1,\n    2\n  ]\n}");

  // What reads back keeps its kind: integers stay integers, doubles round-trip exactly.
  for (double d : {0.1, 1.0 / 3.0, 123456.789, -2.5e-8}) {
    // A bare number is a fragment, so both the write here and the read back need the option. The
    // comparison is exact, so enough digits must be written to restore the same double, for
    // example for 1.0 / 3.0.
    auto text = written(JSON(d), W::fragmentsAllowed);
    EXPECT_EQ(doubleValue(parsed(text)), d) << text;
  }
  EXPECT_EQ(written(JSON(int64_t{-7}), W::fragmentsAllowed), "-7");
}

TEST(JSONWritingTest, RefusesWhatCannotBeWritten) {
  auto env = Environment::make();
  EXPECT_EQ(JSONSerialization::data(JSON("text")), std::nullopt);  // a fragment without the option
  // JSON has no form for NaN, so one such element makes the whole array unwritable.
  EXPECT_EQ(JSONSerialization::data(JSON::array({std::nan("")})), std::nullopt);
  EXPECT_EQ(JSONSerialization::data(JSON{{"k", "\xc3"}}), std::nullopt);  // not UTF-8
  // Validity depends on the top level being a container: a lone number fails, while an empty array
  // passes.
  EXPECT_FALSE(JSONSerialization::isValidJSONObject(JSON(1)));
  EXPECT_TRUE(JSONSerialization::isValidJSONObject(JSON::array()));
  EXPECT_EQ(JSONSerialization::data(JSON::array({"é"})), dataFromString("[\"é\"]"));
}

}  // namespace
