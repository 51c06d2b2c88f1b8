/*
 * Checks how the record for one credential reads its reply: the plain fields, the choice between
 * renewal and upgrade, and the common names taken from the first certificate. Replies are either
 * JSON text or built in code, and the constructor does the reading. The fixture holds an
 * application harness with a fixed offset from UTC, on which the expected dates depend. The tests
 * also show that the parts are independent: an unusable certificate leaves its two names empty
 * while the dates and flags are still filled.
 */
#include "KORVANE_PELLIX/credentials/service/CertInfoDataSource.h"
#include "tests/KORVANE_PELLIX/asn1/OpenSSLFixtures.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

class CertInfoDataSourceTest : public ::testing::Test {
 protected:
  /// A reply whose "cert" holds `certificates` and the given members.
  static CertInfoDataSource infoWith(JSON certificates, JSON certMembers = JSON::object()) {
    // The status defaults to "valid", and the given members are written afterwards, so a test can
    // replace it. There is no "trialEnabled", which makes these records renewable.
    JSON cert = {{"status", "valid"}, {"certificates", std::move(certificates)}};
    for (auto& [key, value] : certMembers.items()) cert[key] = value;
    return CertInfoDataSource(JSON{{"error", 0}, {"cert", std::move(cert)}});
  }
  static std::string base64Of(const std::string& text) { return base64EncodedString(dataFromString(text)); }

  AppHarness harness{offlineRecords()};  // seven hours ahead of UTC
};

// The status must be exactly "valid" or "expired"; another case or a trailing space switches both
// flags off. With such a status, a true trial flag gives an upgrade, and a false or absent one a
// renewal, so the two are never set together in the table.
TEST_F(CertInfoDataSourceTest, RenewalOrUpgradeFollowExactStatusAndTrial) {
  struct Case {
    const char* status;
    std::optional<bool> trial;  // absent: no "trialEnabled"
    bool upgrade, renew;
  };
  const Case cases[] = {
      {"valid", true, true, false},     {"valid", false, false, true},   {"valid", std::nullopt, false, true},
      {"expired", true, true, false},   {"expired", false, false, true}, {"Valid", true, false, false},
      {"EXPIRED", false, false, false}, {"revoked", true, false, false}, {"valid ", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.trial ? (*c.trial ? " trial" : " no trial") : " trial absent"));
    JSON reply = {{"error", 0}, {"cert", {{"status", c.status}}}};
    // The trial flag sits beside "cert", not inside it.
    if (c.trial) reply["trialEnabled"] = *c.trial;
    const CertInfoDataSource info(reply);
    EXPECT_EQ(info.str_status, c.status);
    EXPECT_EQ(info.isValidUpgrade, c.upgrade);
    EXPECT_EQ(info.isValidRenew, c.renew);
  }
  // The text "true" is not a Boolean and counts as an absent flag, so the result is a renewal.
  const CertInfoDataSource trialAsText(JSON{{"trialEnabled", "true"}, {"cert", {{"status", "valid"}}}});
  EXPECT_FALSE(trialAsText.isValidUpgrade);
  EXPECT_TRUE(trialAsText.isValidRenew);
}

TEST_F(CertInfoDataSourceTest, TheFieldsAreReadFromTheirPlaces) {
  const CertInfoDataSource info(replyOf(R"({
      "error":0,"errorDescription":"Success","authMode":"IMPLICIT/DORV","SCAL":2,"multisign":5,
      "authorizationEmail":"owner@example.vn","authorizationPhone":"+84901234567",
      "cert":{"credentialID":"C-42","status":"valid","validTo":"20240131200000",
              "certificateProfile":{"type":"PERSONAL","name":"Personal 1Y","description":"One year"},
              "certificateAuthority":{"name":"Example CA","description":"The example authority"}}})"));
  EXPECT_EQ(info.errorCode, 0);
  EXPECT_EQ(info.errorDes, "Success");
  EXPECT_EQ(info.str_authMode, "IMPLICIT/DORV");
  EXPECT_EQ(info.credentialID, "C-42");
  EXPECT_EQ(info.str_valid_to, "01/02/2024") << "20:00 UTC is the next day in +07:00, shifted once";
  EXPECT_EQ(info.str_scal, "2");
  EXPECT_EQ(info.str_multisign, "5");
  EXPECT_EQ(info.str_res_auth_email, "owner@example.vn");
  EXPECT_EQ(info.str_res_auth_phone, "+84901234567");
  EXPECT_EQ(info.profileType, "PERSONAL");
  EXPECT_EQ(info.str_profile_name, "Personal 1Y");
  EXPECT_EQ(info.str_profile_des, "One year");
  EXPECT_EQ(info.ca_name, "Example CA");
  EXPECT_EQ(info.ca_des, "The example authority");

  struct Case {
    const char* reply;
    const char* scal;
    const char* validTo;
    const char* multisign;
  };
  // Numbers are turned into text, but a number sent as text is not accepted, nor is a date with
  // dashes and colons. The second reply shows that "multisign" is read without a "cert" while
  // "SCAL" is not. In the last one 16:59:59 UTC becomes 23:59:59 at +07:00, the final second
  // before the date would move to 2 January.
  const Case cases[] = {
      {R"({"SCAL":"2","cert":{"validTo":"2024-01-31 20:00:00"}})", "", "", ""},
      {R"({"SCAL":2,"multisign":3})", "", "", "3"},  // no "cert": "SCAL" is not read
      {R"({"SCAL":1,"cert":"not an object","multisign":"3"})", "", "", ""},
      {R"({"SCAL":1,"cert":{"validTo":"20240101165959"}})", "1", "01/01/2024", ""},
  };
  for (const auto& c : cases) {
    const CertInfoDataSource odd(replyOf(c.reply));
    EXPECT_EQ(odd.str_scal, c.scal) << c.reply;
    EXPECT_EQ(odd.str_valid_to, c.validTo) << c.reply;
    EXPECT_EQ(odd.str_multisign, c.multisign) << c.reply;
    // None of these replies has a status, so neither action may be offered.
    EXPECT_FALSE(odd.isValidRenew || odd.isValidUpgrade) << c.reply;
  }
}

TEST_F(CertInfoDataSourceTest, TheCommonNamesComeFromTheFirstCertificateOnly) {
  ossl::CertificateOptions named;
  named.subject = {{"C", "VN"}, {"CN", "First Name"}, {"CN", "Second Name"}};
  const Data twoNames = ossl::makeCertificate(named);
  ossl::CertificateOptions unnamed;
  unnamed.subject = {{"C", "VN"}, {"O", "Example Org"}};
  const Data noName = ossl::makeCertificate(unnamed);
  const Data plain = ossl::makeCertificate({});
  std::string wrapped = base64EncodedString(plain);
  // The step of 65 covers the two inserted characters and 63 of the text: breaks fall at 64, 129
  // and so on, giving a first line of 64 characters and later ones of 63. The size is read again
  // on each pass because the text grows. As 63 is not a multiple of four, groups are split across
  // lines, and decoding line by line would fail.
  for (size_t at = 64; at < wrapped.size(); at += 65) wrapped.insert(at, "\r\n");

  struct Case {
    const char* what;
    JSON certificates;
    const char* subject;
    const char* issuer;
  };
  // Where the first entry is unusable, the valid certificate behind it is not tried and both names
  // stay empty. A subject without a common name empties just the subject, and the issuer is still
  // read.
  const Case cases[] = {
      {"DER", {base64EncodedString(plain)}, "Example Person", "Example Root"},
      {"PEM", {base64Of(ossl::pemOf(plain))}, "Example Person", "Example Root"},
      {"two common names", {base64EncodedString(twoNames)}, "First Name", "Example Root"},
      {"no common name", {base64EncodedString(noName)}, "", "Example Root"},
      {"Base64 broken into lines", {wrapped}, "Example Person", "Example Root"},
      {"not a certificate first", {base64Of("not a certificate"), base64EncodedString(plain)}, "", ""},
      {"a truncated certificate", {base64EncodedString(Data(plain.begin(), plain.begin() + 100))}, "", ""},
      {"a number first", {7, base64EncodedString(plain)}, "", ""},
      {"empty", JSON::array(), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CertInfoDataSource info = infoWith(c.certificates, {{"validTo", "20240101165959"}});
    EXPECT_EQ(info.str_subdn, c.subject);
    EXPECT_EQ(info.str_issuer, c.issuer);
    EXPECT_EQ(info.str_valid_to, "01/01/2024") << "the rest is read whatever the certificate";
    EXPECT_TRUE(info.isValidRenew);
  }
}

}  // namespace
