/*
 * Builds three catalogue records from hand-written JSON replies and compares the lists they fill
 * with the expected ones. Parsing happens in the constructor, so a test makes one record per reply
 * and then reads its public fields. The replies mix good entries with faulty ones to separate two
 * outcomes: an object that lacks a needed member is dropped alone, while an entry that is not an
 * object leaves the lists empty.
 */
#include "KORVANE_PELLIX/credentials/service/CertificateAuthorities.h"
#include "KORVANE_PELLIX/credentials/service/CertificateProfiles.h"
#include "KORVANE_PELLIX/credentials/service/SigningProfile.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// The flag has to be the JSON Boolean true: a missing flag, the number 1 and the text "true" keep
// an authority out, and so does a missing name. Of the seven entries in the first reply, A and F
// remain. In the third reply the bare text "B" costs the valid A its place too.
TEST(CatalogueRecordsTest, OnlyAuthoritiesInProductionAreListed) {
  const std::pair<const char*, Texts> cases[] = {
      {R"({"certificateAuthorities":[{"name":"A","productionEnabled":true},{"name":"B","productionEnabled":false},
          {"name":"C"},{"name":"D","productionEnabled":1},{"name":"E","productionEnabled":"true"},
          {"productionEnabled":true},{"name":"F","productionEnabled":true}]})",
       {"A", "F"}},
      {R"({"certificateAuthorities":{"name":"A","productionEnabled":true}})", {}},
      {R"({"certificateAuthorities":[{"name":"A","productionEnabled":true},"B"]})", {}},
      {R"({})", {}},
  };
  for (const auto& [reply, names] : cases)
    EXPECT_EQ(CertificateAuthorities(replyOf(reply)).listItemName, names) << reply;
  const CertificateAuthorities errors(replyOf(R"({"error":3210,"errorDescription":"expired"})"));
  EXPECT_EQ(errors.error_code, 3210);
  EXPECT_EQ(errors.error_des, "expired");
  EXPECT_TRUE(errors.listItemStatus.empty() && errors.profileName.empty());
}

// A profile missing either text is skipped whole, so the lists stay in step: a description never
// sits beside another profile's name.
TEST(CatalogueRecordsTest, ProfilesOfTheTypeAskedForStayInStep) {
  const JSON reply = replyOf(R"({"error":0,"responseID":"R1","profiles":[
      {"type":"PERSONAL","name":"P1","description":"D1"},
      {"type":"PERSONAL","name":"P2"},
      {"type":"personal","name":"P3","description":"D3"},
      {"type":"ORGANIZATION","name":"O1","description":"OD1"},
      {"name":"N1","description":"ND1"},
      {"type":"PERSONAL","description":"D5"},
      {"type":"PERSONAL","name":"P6","description":"D6"}]})");
  struct Case {
    std::optional<std::string> type;
    Texts names, descriptions;
  };
  // The type is compared with its case, so P3 with "personal" is not listed for "PERSONAL", and
  // "Personal" finds nothing. Asking for no type gives empty lists, not every profile, and does
  // not pick up N1, which has no type either.
  const Case cases[] = {
      {"PERSONAL", {"P1", "P6"}, {"D1", "D6"}},
      {"ORGANIZATION", {"O1"}, {"OD1"}},
      {"Personal", {}, {}},
      {std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.value_or("no type"));
    const CertificateProfiles profiles(reply, c.type);
    EXPECT_EQ(profiles.responseID, "R1");
    EXPECT_EQ(profiles.arr_name, c.names);
    EXPECT_EQ(profiles.arr_des, c.descriptions);
    // The type list repeats the requested type once per kept profile, so it has the same length as
    // the names.
    EXPECT_EQ(profiles.arr_type, Texts(c.names.size(), c.type.value_or("")));
  }
  // A "profiles" member that is not an array empties the lists but does not stop the error fields
  // from being read.
  const CertificateProfiles notAList(replyOf(R"({"error":5,"errorDescription":"x","profiles":{"type":"PERSONAL"}})"),
                                     "PERSONAL");
  EXPECT_EQ(notAList.error_code, 5);
  EXPECT_EQ(notAList.error_des, "x");
  EXPECT_TRUE(notAList.arr_name.empty() && notAList.arr_des.empty() && notAList.arr_type.empty());
}

TEST(CatalogueRecordsTest, SigningProfilesStayInStep) {
  const std::tuple<const char*, Texts, Texts> cases[] = {
      {R"({"profiles":[{"name":"S1","description":"10 signatures"},{"name":"S2"},{"description":"lonely"},
          {"name":"S4","description":"unlimited"}]})",
       {"S1", "S4"},
       {"10 signatures", "unlimited"}},
      {R"({"profiles":"S1"})", {}, {}},
      {R"({"profiles":[{"name":"S1","description":"d"},null]})", {}, {}},
  };
  for (const auto& [reply, names, descriptions] : cases) {
    const SigningProfile profiles(replyOf(reply));
    EXPECT_EQ(profiles.arr_name, names) << reply;
    EXPECT_EQ(profiles.arr_des, descriptions) << reply;
  }
}

}  // namespace
