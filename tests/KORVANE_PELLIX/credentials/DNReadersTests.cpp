/*
 * Checks how distinguished-name text and JSON attribute maps turn into certificate display rows,
 * and how a second reader, ParseDNString, handles the same text. Two helpers reduce both readers'
 * results to a map from short name to value, so one table of cases can hold both expectations side
 * by side. The later tests call DNDisplayRows directly and compare labels and values by position,
 * because there the row order is part of the result. Expected labels mostly come from
 * localizedText, looked up while the test's harness is alive.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/DNDisplayRows.h"
#include "KORVANE_PELLIX/credentials/service/ParseDNString.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Found = std::map<std::string, std::string>;  // row or field name to value; the rest empty or absent

// Indexed by row number, so the order must match the rows of DNDisplayRows. If rowCount grew
// without a new name here, the extra entries would be null pointers and could not become map keys.
constexpr const char* kRowNames[DNDisplayRows::rowCount] = {"uid", "cn", "title", "email", "phone",
                                                            "ou",  "o",  "l",     "st",    "c"};

// Drops empty values, so a row that was found but empty looks the same as one that was not found:
// "CN=" gives an empty map here.
Found shownRows(std::string_view dn) {
  Found found;
  const auto rows = DNDisplayRows::fromDNText(dn);
  for (size_t row = 0; row < DNDisplayRows::rowCount; ++row)
    if (!rows.values[row].empty()) found[kRowNames[row]] = rows.values[row];
  return found;
}

// Keeps a field that is set but empty, unlike shownRows: "CN=" gives cn with an empty string,
// while text without that name gives no entry.
Found parsedFields(std::string_view dn) {
  const ParseDNString parsed(dn);
  // Holds pointers into parsed, which must outlive the loop below. The names repeat those of
  // kRowNames so that both helpers' maps use the same keys.
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {{"uid", &parsed.uid},
                                                                              {"cn", &parsed.commonName},
                                                                              {"title", &parsed.title},
                                                                              {"email", &parsed.email},
                                                                              {"phone", &parsed.telephoneNumber},
                                                                              {"ou", &parsed.organizationalUnit},
                                                                              {"o", &parsed.organization},
                                                                              {"l", &parsed.locality},
                                                                              {"st", &parsed.state},
                                                                              {"c", &parsed.country}};
  Found found;
  // The first dereference reaches the optional and tests whether it is set; the second reaches its
  // string.
  for (auto [name, field] : fields)
    if (*field) found[name] = **field;
  return found;
}

// The display rows keep blanks and the last match and read names as written; the credential
// list's reader takes the first match, reads lower-case names and needs a name to start a part.
TEST(DNReadersTest, TheDisplayRowsAndTheCredentialListReadTheSameNamesTheirOwnWay) {
  AppHarness harness(offlineRecords());
  struct Case {
    const char* dn;
    Found shown;
    Found parsed;
  };
  // The blank after a comma stands before the name, yet the rows carry it into the value: "
  // ST=Region" shows as " Region", while the list's reader gives "Region". A blank before a comma
  // stays for both, as in "A ". Mixed case such as "Cn" matches neither reader.
  const Case cases[] = {
      {"CN=Owner Name, O=Example Co, ST=Capital Region, C=VN",
       {{"cn", "Owner Name"}, {"o", " Example Co"}, {"st", " Capital Region"}, {"c", " VN"}},
       {{"cn", "Owner Name"}, {"o", "Example Co"}, {"st", "Capital Region"}, {"c", "VN"}}},
      {"CN=Owner,O=Org,C=VN",
       {{"cn", "Owner"}, {"o", "Org"}, {"c", "VN"}},
       {{"cn", "Owner"}, {"o", "Org"}, {"c", "VN"}}},
      {"UID=ID:123,CN=A", {{"uid", "ID:123"}, {"cn", "A"}}, {{"uid", "ID:123"}, {"cn", "A"}}},
      {"0.9.2342.19200300.100.1.1=ABC,CN=A", {{"uid", "ABC"}, {"cn", "A"}}, {{"uid", "ABC"}, {"cn", "A"}}},
      // Both names of uid: the last part for the rows, the dotted name for the list.
      {"UID=U1,0.9.2342.19200300.100.1.1=U2", {{"uid", "U2"}}, {{"uid", "U2"}}},
      {"0.9.2342.19200300.100.1.1=U2,UID=U1", {{"uid", "U1"}}, {{"uid", "U2"}}},
      {"ST=Capital Region,CN=A", {{"st", "Capital Region"}, {"cn", "A"}}, {{"st", "Capital Region"}, {"cn", "A"}}},
      // A blank before "ST=" gives no title row.
      {"CN=A, ST=Region", {{"cn", "A"}, {"st", " Region"}}, {{"cn", "A"}, {"st", "Region"}}},
      {"T=Director,ST=Capital Region",
       {{"title", "Director"}, {"st", "Capital Region"}},
       {{"title", "Director"}, {"st", "Capital Region"}}},
      {"O=EXAMPLE COMPANY,OU=IT", {{"o", "EXAMPLE COMPANY"}, {"ou", "IT"}}, {{"o", "EXAMPLE COMPANY"}, {"ou", "IT"}}},
      {"CN=A ,O=B", {{"cn", "A "}, {"o", "B"}}, {{"cn", "A "}, {"o", "B"}}},
      {"CN=", {}, {{"cn", ""}}},
      {"cn=a,o=b", {}, {{"cn", "a"}, {"o", "b"}}},
      {"Cn=a", {}, {}},
      {"OU=One,OU=Two", {{"ou", "Two"}}, {{"ou", "One"}}},
      {"EMAIL=x@example.vn,telephoneNumber=+84 90,E=y@example.vn",
       {{"phone", "+84 90"}, {"email", "y@example.vn"}},
       {{"phone", "+84 90"}, {"email", "y@example.vn"}}},
      {"CN=Nguyễn Văn A,,L=Hà Nội",
       {{"cn", "Nguyễn Văn A"}, {"l", "Hà Nội"}},
       {{"cn", "Nguyễn Văn A"}, {"l", "Hà Nội"}}},
      // A comma escaped with a backslash still ends the value.
      {"CN=Doe\\, John,O=X", {{"cn", "Doe\\"}, {"o", "X"}}, {{"cn", "Doe\\"}, {"o", "X"}}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    // The cases share the same two checks, so the text is attached to a failure to tell which one
    // broke.
    SCOPED_TRACE(c.dn);
    EXPECT_EQ(shownRows(c.dn), c.shown);
    EXPECT_EQ(parsedFields(c.dn), c.parsed);
  }
}

TEST(DNReadersTest, AMegabyteOfHostileTextIsReadWhole) {
  AppHarness harness(offlineRecords());
  std::string names;
  // Gives 100000 CN parts, about 989,000 bytes with the ending, so the first and last match lie
  // far apart: n0 for the list, n99999 for the rows.
  for (int i = 0; i < 100000; ++i) names += "CN=n" + std::to_string(i) + ",";
  names += "O=Org";
  // The parentheses around the expected map keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(shownRows(names), (Found{{"cn", "n99999"}, {"o", "Org"}}));
  EXPECT_EQ(parsedFields(names), (Found{{"cn", "n0"}, {"o", "Org"}}));
  std::string noise;
  // Half a million bytes of parts that hold a lone blank or, at multiples of seven, an equals sign
  // with no name; neither may yield a value.
  for (int i = 0; i < 250000; ++i) noise += i % 7 ? " ," : "=,";
  EXPECT_EQ(shownRows(noise), Found{});
  EXPECT_EQ(parsedFields(noise), Found{});
  // One value of 1,048,576 bytes, to show that neither reader cuts a long value short.
  const std::string oneValue = "CN=" + std::string(1 << 20, 'x');
  EXPECT_EQ(shownRows(oneValue).at("cn").size(), size_t{1} << 20);
  EXPECT_EQ(parsedFields(oneValue).at("cn").size(), size_t{1} << 20);
}

// Labels do not depend on the input: empty text and text without an equals sign still fill them,
// in the order of keys.
TEST(DNDisplayRowsTest, ADNTextAlwaysGivesTheTenRowsOfTheTable) {
  AppHarness harness(offlineRecords());
  const char* const keys[] = {"label.certificate.subject.uid",
                              "label.certificate.subject.cn",
                              "label.certificate.subject.title",
                              "label.certificate.subject.email",
                              "label.certificate.subject.telephonenumber",
                              "label.certificate.subject.ou",
                              "label.certificate.subject.o",
                              "label.certificate.subject.locality",
                              "label.certificate.subject.st",
                              "label.certificate.subject.c"};
  for (const char* dn : {"", "C=VN,CN=Owner", "garbage without equals"}) {
    const auto rows = DNDisplayRows::fromDNText(dn);
    for (size_t row = 0; row < DNDisplayRows::rowCount; ++row)
      EXPECT_EQ(rows.labels[row], localizedText(keys[row])) << dn;
  }
  // C comes first in the text, but the value is found at the fixed index cn.
  EXPECT_EQ(DNDisplayRows::fromDNText("C=VN,CN=Owner").values[DNDisplayRows::cn], "Owner") << "the table's order";
}

// Here rows exist only for texts present in the map, so a label repeats for each of its values and
// an empty map gives no rows.
TEST(DNDisplayRowsTest, AnAttributeMapGivesOneRowPerTextInTheTablesOrder) {
  AppHarness harness(offlineRecords());
  const std::string cn = localizedText("label.certificate.subject.cn");
  const std::string o = localizedText("label.certificate.subject.o");
  struct Case {
    const char* map;
    std::vector<std::string> labels, values;
  };
  // In the second case O precedes CN in the JSON, yet A comes before B and C. A bare string in
  // place of a list gives no row, the number and null inside a list are skipped, and lower-case or
  // unknown names are ignored. The uid label is written out, so the first case relies on the
  // localized text being "UID".
  const Case cases[] = {
      {R"({"CN":["A","B"],"UID":["U1"]})", {"UID", cn, cn}, {"U1", "A", "B"}},
      {R"({"O":["B","C"],"CN":["A"]})", {cn, o, o}, {"A", "B", "C"}},
      {R"({"CN":"A","O":["B",7,null]})", {o}, {"B"}},
      {R"({"cn":["a"],"X":["x"]})", {}, {}},
      {R"({})", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    const auto built = DNDisplayRows::fromAttributeMap(replyOf(c.map));
    EXPECT_EQ(built.rows.labels, c.labels);
    EXPECT_EQ(built.rows.values, c.values);
  }
  // attributeValues is indexed by attribute rather than by built row: the three rows of this case
  // become one text under uid and two under cn.
  const auto built = DNDisplayRows::fromAttributeMap(replyOf(cases[0].map));
  EXPECT_EQ(built.attributeValues[DNDisplayRows::uid], std::vector<std::string>{"U1"});
  EXPECT_EQ(built.attributeValues[DNDisplayRows::cn], (std::vector<std::string>{"A", "B"}));
}

// The rows come out as emails, then ips, then others, although the JSON lists them in another
// order. The dns entry is a string instead of a list and adds no row.
TEST(DNDisplayRowsTest, AlternativeNamesFollowTheirTable) {
  AppHarness harness(offlineRecords());
  const auto rows = DNDisplayRows::fromAlternativeNames(
      replyOf(R"({"others":["o1"],"ips":["10.0.0.1"],"dns":"not a list","emails":["a@x.vn","b@x.vn"]})"));
  EXPECT_EQ(rows.labels,
            (std::vector<std::string>{
                localizedText("label.certificate.san.email"), localizedText("label.certificate.san.email"),
                localizedText("label.certificate.san.ips"), localizedText("label.certificate.san.other")}));
  EXPECT_EQ(rows.values, (std::vector<std::string>{"a@x.vn", "b@x.vn", "10.0.0.1", "o1"}));
  EXPECT_TRUE(DNDisplayRows::fromAlternativeNames(JSON::object()).labels.empty());
}

}  // namespace
