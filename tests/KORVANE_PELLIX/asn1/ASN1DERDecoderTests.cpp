/*
 * Feeds hand-built DER bytes to ASN1DERDecoder and checks the values, tree shape, printed text and
 * errors that come back. Table-driven tests go through two helpers: singleValue for input that
 * holds one element, and decodeError for input that may be refused. Tests about structure walk the
 * decoded nodes directly through sub, parent and rawValue. Size and depth checks are computed from
 * the decoder's own limits, so their inputs move with those constants, while a few expected texts
 * are fixed for the present arc bound.
 */
#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"

#include "tests/KORVANE_PELLIX/asn1/DERBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using Nodes = std::vector<std::shared_ptr<ASN1Object>>;

// Turns the thrown error into a value, so a table can compare it; nullopt means decoding finished.
// An exception of another type is not caught and fails the test.
std::optional<ASN1Error> decodeError(const Data& input) {
  try {
    ASN1DERDecoder::decode(input);
  } catch (ASN1Error error) {
    return error;
  }
  return std::nullopt;
}

// The size check matters because nullopt is also the result for a node without a value. It is an
// EXPECT since the fatal ASSERT macros need a function returning void, so the empty case has to be
// handled in the return.
std::optional<ASN1Value> singleValue(const Data& input) {
  const auto nodes = ASN1DERDecoder::decode(input);
  EXPECT_EQ(nodes.size(), 1u);
  return nodes.empty() ? std::nullopt : nodes.front()->value();
}

Date utc(int64_t unixSeconds) { return Date::fromTimeIntervalSince1970(static_cast<double>(unixSeconds)); }

constexpr int64_t noon2020 = 1577880000;  // 2020-01-01 12:00:00 UTC

}  // namespace

using ASN1DERDecoderTest = ASN1Test;

// An INTEGER loses a leading zero octet, so 00 80 gives 80 and a lone 00 gives empty data, while
// FF 00 stays whole. A BIT STRING drops its first octet, the count of unused bits. In an OID the
// first subidentifier holds two arcs: 88 37 is 8 * 128 + 55 = 1079, and 1079 - 80 gives 2.999.
// OCTET STRING 41 42 becomes text because, read as an element, it would claim 66 content bytes
// that are not there.
TEST_F(ASN1DERDecoderTest, PrimitiveValuesByTag) {
  const std::pair<Data, std::optional<ASN1Value>> cases[] = {
      {{0x02, 0x02, 0x00, 0x80}, Data{0x80}},
      {{0x02, 0x01, 0x00}, Data{}},
      {{0x02, 0x01, 0xFF}, Data{0xFF}},
      {{0x02, 0x02, 0xFF, 0x00}, Data{0xFF, 0x00}},
      {{0x01, 0x01, 0xFF}, true},
      {{0x01, 0x01, 0x00}, false},
      {{0x01, 0x00}, std::nullopt},
      {{0x03, 0x02, 0x07, 0x80}, Data{0x80}},
      {{0x03, 0x00}, Data{}},
      {{0x05, 0x00}, std::nullopt},
      {{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B}, std::string("1.2.840.113549.1.1.11")},
      {{0x06, 0x01, 0x78}, std::string("2.40")},
      {{0x06, 0x02, 0x88, 0x37}, std::string("2.999")},
      {{0x06, 0x00}, std::nullopt},
      {{0x06, 0x02, 0x2A, 0x86}, std::string("1.2")},  // a cut-off last arc is dropped
      {{0x06, 0x01, 0x86}, std::nullopt},
      {{0x0C, 0x02, 0xC3, 0xA9}, std::string("\xC3\xA9")},
      {{0x0C, 0x01, 0xFF}, std::nullopt},
      {{0x13, 0x02, 0x41, 0x42}, std::string("AB")},
      {{0x16, 0x02, 0x41, 0x42}, std::string("AB")},
      {{0x16, 0x01, 0xC3}, std::nullopt},
      {{0x1A, 0x01, 0x80}, std::nullopt},
      {{0x1E, 0x04, 0x00, 0x41, 0x00, 0xE9}, std::string("A\xC3\xA9")},
      {{0x1E, 0x04, 0xFF, 0xFE, 0x41, 0x00}, std::string("A")},
      {{0x1E, 0x03, 0x00, 0x41, 0x00}, std::nullopt},
      {{0x1E, 0x02, 0xD8, 0x00}, std::nullopt},
      {{0x0A, 0x01, 0x03}, Data{0x03}},
      {{0x10, 0x01, 0x07}, Data{0x07}},
      {{0x80, 0x02, 0x41, 0x42}, std::string("AB")},
      {{0x87, 0x04, 0xC0, 0xA8, 0x01, 0x01}, Data{0xC0, 0xA8, 0x01, 0x01}},
      {{0x04, 0x02, 0x41, 0x42}, std::string("AB")},
      {{0x04, 0x03, 0x41, 0x05, 0xFF}, Data{0x41, 0x05, 0xFF}},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(singleValue(input), expected) << ::testing::PrintToString(input);
  }
}

// The expected texts are exact decimals, so arithmetic limited to 64 bits would fail here. In the
// second case the subidentifier is 2 * 128^9 + 80 = 2^64 + 80, and taking off 80 for the root arc
// 2 leaves 2^64.
TEST_F(ASN1DERDecoderTest, ObjectIdentifierArcsAreExactUpToTheBound) {
  const std::pair<Data, std::string> cases[] = {
      // 2.25 and a 128-bit UUID.
      {{0x06, 0x14, 0x69, 0x83, 0xF0, 0x9D, 0xA7, 0xEB, 0xCF, 0xDE, 0xE0,
        0xC7, 0xA1, 0xA7, 0xB2, 0xC0, 0x94, 0x8C, 0xC8, 0xF9, 0xD7, 0x76},
       "2.25.329800735698586629295641978511506172918"},
      // The first subidentifier past 64 bits.
      {{0x06, 0x0A, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x50}, "2.18446744073709551616"},
      // 2^63 - 1 and 2^63 on either side of the signed 64-bit limit.
      {{0x06, 0x14, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x7F, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
       "1.2.9223372036854775807.9223372036854775808"},
      // Leading zero groups add nothing.
      {{0x06, 0x04, 0x2A, 0x80, 0x80, 0x05}, "1.2.5"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(singleValue(input), ASN1Value(expected)) << expected;
  }
  // A huge arc: 300 groups of 0x7F bits, then one more, is 7 * 301 bits of ones.
  Data content{0x2A};
  content.insert(content.end(), 300, 0xFF);
  content.push_back(0x7F);
  const auto text = ASN1DERDecoder::objectIdentifierString(content);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 4), "1.2.");
  // 2^2107 - 1: 635 decimal digits.
  EXPECT_EQ(text->size(), 4u + 635u);
  // The first and last 20 digits, together with the length, stand in for the full 635-digit
  // number.
  EXPECT_EQ(text->substr(4, 20), "18629485632062247598");
  EXPECT_EQ(text->substr(text->size() - 20), "25421277489296048127");

  // Past the bound an arc is unreadable: like a cut-off one, it and what follows are dropped.
  auto arcOf = [](size_t length) {
    Data arc(length - 1, 0xFF);
    arc.push_back(0x7F);
    return arc;
  };
  // The 1079 digits below belong to 3584 bits, which is 512 groups of 7, so that expectation has
  // to change if the bound does.
  const size_t bound = ASN1DERDecoder::maximumArcLength;
  EXPECT_EQ(ASN1DERDecoder::objectIdentifierString(der::cat({{0x2A}, arcOf(bound)}))->size(), 4u + 1079u)
      << "2^3584 - 1 has 1079 digits";
  // What was read before the overlong arc survives: 2A gives 1.2, and 03 adds .3. The trailing 05
  // is dropped although it is readable by itself, and with nothing before the long arc there is no
  // identifier at all.
  const std::pair<Data, std::optional<std::string>> beyond[] = {
      {der::cat({{0x2A}, arcOf(bound + 1)}), "1.2"},
      {der::cat({{0x2A, 0x03}, arcOf(bound + 1), {0x05}}), "1.2.3"},
      {arcOf(bound + 1), std::nullopt},
      {der::cat({{0x2A}, arcOf(ASN1DERDecoder::maximumInputLength - 16)}), "1.2"},
  };
  for (const auto& [content, expected] : beyond)
    EXPECT_EQ(ASN1DERDecoder::objectIdentifierString(content), expected) << content.size() << " bytes";
  // The 16 bytes held back in the last case leave room for the 2A and the five header bytes, so
  // the whole element stays under the input limit and the arc bound is what gets tested.
  EXPECT_EQ(singleValue(der::tlv(0x06, beyond[3].first)), ASN1Value(std::string("1.2")));
}

TEST_F(ASN1DERDecoderTest, InputOverAMebibyteIsRefused) {
  const size_t cap = ASN1DERDecoder::maximumInputLength;
  // The five bytes taken off are the tag, 83 and three length octets. That holds only while the
  // content length needs exactly three octets, which the size check on the next line confirms for
  // the cap.
  auto octetsOfLength = [](size_t total) { return der::octets(Data(total - 5, 0x61)); };  // 04 83 L L L
  EXPECT_EQ(octetsOfLength(cap).size(), cap);
  EXPECT_EQ(decodeError(octetsOfLength(cap)), std::nullopt);
  EXPECT_EQ(decodeError(octetsOfLength(cap + 1)), ASN1Error::parseError);
  // The limit also applies when parseElements is called directly with a cursor, not just through
  // decode.
  const Data tooLong = octetsOfLength(cap + 1);
  ASN1DERDecoder::Cursor cursor(tooLong);
  EXPECT_THROW(ASN1DERDecoder::parseElements(cursor), ASN1Error);
}

TEST_F(ASN1DERDecoderTest, AMebibyteOfHostileShapesDecodesAndPrints) {
  // The 64 bytes of slack, and the 8 more in the loops, leave room for the outer SEQUENCE header,
  // so the finished input stays below the limit.
  const size_t size = ASN1DERDecoder::maximumInputLength - 64;
  // Wide: NULLs side by side. Deep: chains of 64 SEQUENCEs, side by side.
  Data wide;
  while (wide.size() + 2 <= size - 8) wide.insert(wide.end(), {0x05, 0x00});
  Data chain{0x05, 0x00};
  // Wraps the NULL maximumDepth - 2 times, which makes maximumDepth - 1 levels. The outer SEQUENCE
  // added later brings the tree to exactly the deepest nesting that is accepted.
  for (int level = 1; level < ASN1DERDecoder::maximumDepth - 1; ++level) chain = der::seq({chain});
  Data deep;
  while (deep.size() + chain.size() <= size - 8) deep.insert(deep.end(), chain.begin(), chain.end());
  // A leaf prints one line, a SEQUENCE with children two; the outer SEQUENCE adds two.
  const size_t chainLines = 2 * (ASN1DERDecoder::maximumDepth - 2) + 1;
  // A NULL takes two bytes and prints one line, so the wide case expects half its byte count plus
  // two. The deep case multiplies the number of chains by the lines of one chain.
  for (const auto& [what, content, lines] : {std::tuple{"wide", wide, wide.size() / 2 + 2},
                                             std::tuple{"deep", deep, deep.size() / chain.size() * chainLines + 2}}) {
    const auto decoded = ASN1DERDecoder::decode(der::tlv(0x30, content));
    ASSERT_EQ(decoded.size(), 1u) << what;
    const std::string text = decoded.front()->description();
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), lines) << what;
  }
}

// Two-digit years split at 50: 49 is 2049 and 50 is 1950. An offset is taken off to reach UTC, so
// 19:00 at +0700 equals 12:00Z. Seconds may be absent in a UTCTime, but a time without a zone,
// with fractional seconds or with an impossible date has no value; it does not raise an error.
TEST_F(ASN1DERDecoderTest, TimesAsInstants) {
  const std::pair<Data, std::optional<ASN1Value>> cases[] = {
      {der::text(0x17, "200101120000Z"), utc(noon2020)},
      {der::text(0x17, "2001011200Z"), utc(noon2020)},
      {der::text(0x18, "20200101120000Z"), utc(noon2020)},
      {der::text(0x18, "20200101120000.000Z"), std::nullopt},
      {der::text(0x17, "200101190000+0700"), utc(noon2020)},
      {der::text(0x17, "500101000000Z"), utc(-631152000)},  // 1950
      {der::text(0x17, "491231235959Z"), utc(2524607999)},  // 2049
      {der::text(0x17, "201301120000Z"), std::nullopt},     // month 13
      {der::text(0x17, "200230120000Z"), std::nullopt},     // 30 February
      {der::text(0x17, "200101120000"), std::nullopt},
      {{0x17, 0x02, 0xC3, 0x28}, std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(singleValue(input), expected) << ::testing::PrintToString(input);
  }
}

TEST_F(ASN1DERDecoderTest, ConstructedElementsOwnTheirChildren) {
  const auto nodes = ASN1DERDecoder::decode({0x30, 0x03, 0x02, 0x01, 0x05});
  ASSERT_EQ(nodes.size(), 1u);
  const auto& sequence = nodes.front();
  EXPECT_EQ(sequence->identifier()->tagNumber(), ASN1Identifier::TagNumber::sequence);
  // The raw value is the content without the two header bytes.
  EXPECT_EQ(sequence->rawValue(), (Data{0x02, 0x01, 0x05}));
  EXPECT_FALSE(sequence->value());
  ASSERT_EQ(sequence->subCount(), 1);
  EXPECT_EQ(sequence->sub(0)->value(), ASN1Value(Data{0x05}));
  // Stops the test before the next line would dereference a null parent.
  ASSERT_TRUE(sequence->sub(0)->parent());
  EXPECT_EQ(*sequence->sub(0)->parent(), *sequence);
  EXPECT_EQ(sequence->parent(), nullptr);

  // A0 is context-specific tag 0 with the constructed bit 0x20 set, so its content is decoded into
  // children just like that of a SEQUENCE.
  const auto context = ASN1DERDecoder::decode({0xA0, 0x03, 0x02, 0x01, 0x05});
  ASSERT_EQ(context.size(), 1u);
  EXPECT_EQ(context.front()->identifier()->identifierClass(), ASN1Identifier::Class::contextSpecific);
  EXPECT_EQ(context.front()->subCount(), 1);
}

// When the content parses as ASN.1, the OCTET STRING has children instead of a value. Unlike the
// children of a SEQUENCE, these have no parent. Empty content still gives a child list, only an
// empty one.
TEST_F(ASN1DERDecoderTest, OctetStringContentDecodedAsTopLevelNodes) {
  const auto nodes = ASN1DERDecoder::decode({0x04, 0x03, 0x02, 0x01, 0x05});
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_FALSE(nodes.front()->value());
  ASSERT_EQ(nodes.front()->subCount(), 1);
  EXPECT_EQ(nodes.front()->sub(0)->value(), ASN1Value(Data{0x05}));
  EXPECT_EQ(nodes.front()->sub(0)->parent(), nullptr);
  const auto empty = ASN1DERDecoder::decode({0x04, 0x00});
  ASSERT_TRUE(empty.front()->sub());
  EXPECT_TRUE(empty.front()->sub()->empty());
}

TEST_F(ASN1DERDecoderTest, LevelsAndLengthForms) {
  // Indefinite length: children up to the end-of-contents, then the next top-level element.
  auto nodes = ASN1DERDecoder::decode({0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00, 0x02, 0x01, 0x07});
  ASSERT_EQ(nodes.size(), 2u);
  // With an indefinite length the raw value stays empty although there are children, so code must
  // not take an empty raw value to mean an empty element.
  EXPECT_EQ(nodes[0]->rawValue(), Data{});
  ASSERT_EQ(nodes[0]->subCount(), 1);
  EXPECT_EQ(nodes[0]->sub(0)->value(), ASN1Value(Data{0x05}));
  EXPECT_EQ(nodes[1]->value(), ASN1Value(Data{0x07}));

  // A definite length of zero is not the indefinite form: the INTEGER that follows is a sibling,
  // not a child.
  nodes = ASN1DERDecoder::decode({0x30, 0x00, 0x02, 0x01, 0x05});
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(nodes[0]->sub() && nodes[0]->sub()->empty());

  EXPECT_TRUE(ASN1DERDecoder::decode({}).empty());
  // An end-of-contents at the top level stops decoding, so the INTEGER behind it is not reported.
  // A leading 1F has the same effect.
  EXPECT_TRUE(ASN1DERDecoder::decode({0x00, 0x00, 0x02, 0x01, 0x05}).empty());
  EXPECT_TRUE(ASN1DERDecoder::decode({0x1F, 0x00, 0x02, 0x01, 0x05}).empty());

  // Length forms longer than necessary are accepted: 81 01 and 84 00 00 00 01 both mean one byte.
  for (const Data& input : {Data{0x02, 0x81, 0x01, 0x05}, Data{0x02, 0x84, 0x00, 0x00, 0x00, 0x01, 0x05}}) {
    EXPECT_EQ(singleValue(input), ASN1Value(Data{0x05})) << ::testing::PrintToString(input);
  }
  // Nine length octets read as 0; the following bytes are elements of their own.
  nodes = ASN1DERDecoder::decode({0x02, 0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0]->rawValue(), Data{});
  // A length of 2^63 - 1 or more gives an empty content and consumes nothing.
  nodes = ASN1DERDecoder::decode({0x04, 0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0]->rawValue(), Data{});
  // Missing length octets at the end are skipped.
  nodes = ASN1DERDecoder::decode({0x05, 0x82, 0x00});
  ASSERT_EQ(nodes.size(), 1u);
}

// The error comes through from any depth tried here instead of a partial tree. In the third case
// the SEQUENCE has its three bytes, but the INTEGER inside claims five.
TEST_F(ASN1DERDecoderTest, InputEndingInsideAContentIsOutOfBuffer) {
  const Data cases[] = {
      {0x02, 0x05, 0x01, 0x02},
      {0x30, 0x05, 0x02, 0x01},
      {0x30, 0x03, 0x02, 0x05, 0x01},
      {0x30, 0x80, 0x02, 0x03, 0x01},
      {0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xFF},  // a declared 2 GB costs nothing
  };
  for (const auto& input : cases) {
    EXPECT_EQ(decodeError(input), ASN1Error::outOfBuffer) << ::testing::PrintToString(input);
  }
}

TEST_F(ASN1DERDecoderTest, NestingBeyondTheCapIsAParseErrorNotACrash) {
  // The levels include the innermost NULL, so there are levels - 1 wrappers: nested(0x30, 3) is 30
  // 04 30 02 05 00.
  auto nested = [](uint8_t tag, int levels) {
    Data inner{0x05, 0x00};
    for (int i = 1; i < levels; ++i) inner = der::tlv(tag, inner);
    return inner;
  };
  for (const uint8_t tag : {uint8_t{0x30}, uint8_t{0xA1}}) {
    EXPECT_EQ(decodeError(nested(tag, ASN1DERDecoder::maximumDepth)), std::nullopt) << int{tag};
    EXPECT_EQ(decodeError(nested(tag, ASN1DERDecoder::maximumDepth + 1)), ASN1Error::parseError) << int{tag};
  }
  // An OCTET STRING's content is read as ASN.1 only when it fits under the cap; else the
  // innermost OCTET STRING that holds too deep a content keeps it as bytes, and the structure
  // around it stands.
  for (const auto& [innerTag, bytesAtLevel] :
       {std::pair{uint8_t{0x04}, ASN1DERDecoder::maximumDepth}, std::pair{uint8_t{0x30}, 2}}) {
    // The outer SEQUENCE is level 1 and the OCTET STRING holding the deep content is level 2.
    // Nested OCTET STRINGs therefore open down to maximumDepth, where the last one keeps bytes.
    // Nested SEQUENCEs have no such fallback of their own, so the OCTET STRING at level 2 keeps
    // everything as bytes.
    const Data deep = nested(innerTag, 200);
    const auto nodes = ASN1DERDecoder::decode(der::seq({der::integer({1}), der::octets(deep)}));
    ASSERT_EQ(nodes.size(), 1u) << int{innerTag};
    // Nodes are made when asked for: each is held while it is read.
    auto node = nodes.front()->sub(1);
    int level = 2;
    for (; node->subCount() == 1; ++level) node = node->sub(0);
    EXPECT_EQ(level, bytesAtLevel) << int{innerTag};
    EXPECT_TRUE(node->hasTagNumber(ASN1Identifier::TagNumber::octetString)) << int{innerTag};
    ASSERT_TRUE(node->bytesValue()) << int{innerTag};
    EXPECT_EQ(*node->bytesValue(), *node->rawValue()) << int{innerTag};
  }
  // Indefinite lengths nest without any content to bound them.
  Data indefinite;
  // These 200,000 bytes are well below the input limit, so the parseError comes from the nesting
  // and not from the size.
  for (int i = 0; i < 100000; ++i) indefinite.insert(indefinite.end(), {0x30, 0x80});
  EXPECT_EQ(decodeError(indefinite), ASN1Error::parseError);
}

TEST_F(ASN1DERDecoderTest, Helpers) {
  EXPECT_EQ(ASN1DERDecoder::bigEndianValue(Data{}), std::nullopt);
  EXPECT_EQ(ASN1DERDecoder::bigEndianValue(Data{0x01, 0x00}), 256u);
  EXPECT_EQ(ASN1DERDecoder::bigEndianValue(Data(8, 0xFF)), UINT64_MAX);
  // Nine octets do not fit 64 bits and give nullopt, not a truncated number.
  EXPECT_EQ(ASN1DERDecoder::bigEndianValue(Data(9, 0x01)), std::nullopt);

  Data keyIdentifier = der::octets(Data(20, 0xAB));
  EXPECT_EQ(ASN1DERDecoder::firstElementContent(keyIdentifier), Data(20, 0xAB));
  // The header claims 32 bytes and only two follow. The input then comes back unchanged instead of
  // an error being thrown.
  const Data runsPast{0x04, 0x20, 0x01, 0x02};
  EXPECT_EQ(ASN1DERDecoder::firstElementContent(runsPast), runsPast);

  // The form announces two length octets but only one is present; the length is built from what is
  // there. An indefinite form gives nullopt, which keeps it distinct from the 0 of an exhausted
  // cursor.
  const Data longForm{0x82, 0x01};
  ASN1DERDecoder::Cursor cursor(longForm);
  EXPECT_EQ(ASN1DERDecoder::readLength(cursor), 1u);
  const Data indefiniteForm{0x80};
  ASN1DERDecoder::Cursor indefinite(indefiniteForm);
  EXPECT_EQ(ASN1DERDecoder::readLength(indefinite), std::nullopt);
  const Data nothing;
  ASN1DERDecoder::Cursor empty(nothing);
  EXPECT_EQ(ASN1DERDecoder::readLength(empty), 0u);
  const Data content{0x03, 0x41, 0x42, 0x43, 0x44};
  ASN1DERDecoder::Cursor reader(content);
  EXPECT_EQ(ASN1DERDecoder::readContent(reader), (Data{0x41, 0x42, 0x43}));
  EXPECT_EQ(reader.remaining(), 1u);
  // The byte left over, 44, is now read as a length of 68 with nothing behind it, so the order of
  // these reads matters.
  EXPECT_THROW(ASN1DERDecoder::readContent(reader), ASN1Error);
}
