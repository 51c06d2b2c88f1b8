/*
 * Checks how the credential list is read from its reply, first the envelope with its error fields
 * and entry count, then the members of a single credential. A value of the wrong JSON type is not
 * converted; the field keeps its default instead. Both tests go through one helper that parses the
 * text and constructs the list.
 */
#include "KORVANE_PELLIX/credentials/service/CertList.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

CertList listOf(std::string_view text) { return CertList(replyOf(text)); }

TEST(CertListTest, TheReplyIsTakenOnlyAsTyped) {
  struct Case {
    const char* reply;
    int64_t errorCode;
    const char* errorDes;
    size_t certs;
  };
  // An "error" that is missing, a text or a fraction becomes 9999, yet the credentials are still
  // read: the second reply gives one entry. An empty object counts as a credential, but the 7
  // beside a valid entry empties the list.
  const Case cases[] = {
      {R"({"error":0,"errorDescription":"Success","certs":[]})", 0, "Success", 0},
      {R"({"error":"0","certs":[{}]})", 9999, "", 1},
      {R"({"error":0.5,"errorDescription":3})", 9999, "", 0},
      {R"({})", 9999, "", 0},
      {R"({"error":0,"certs":[{"credentialID":1},7]})", 0, "", 0},
      {R"({"error":0,"certs":{"credentialID":1}})", 0, "", 0},
      {R"({"error":0,"certs":[{"credentialID":1},{"credentialID":2}]})", 0, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const CertList list = listOf(c.reply);
    EXPECT_EQ(list.errorCode, c.errorCode);
    EXPECT_EQ(list.errorDes, c.errorDes);
    EXPECT_EQ(list.certs.size(), c.certs);
  }
  // Credentials keep the order of the reply and are not sorted by their ID.
  const CertList ordered = listOf(R"({"error":0,"certs":[{"credentialID":2},{"credentialID":1}]})");
  EXPECT_EQ(ordered.certs[0].credentialID, 2);
  EXPECT_EQ(ordered.certs[1].credentialID, 1);
}

TEST(CertListTest, ACredentialKeepsItsTextsAsSentAndOnlyTypedValues) {
  const CertList full = listOf(R"({"error":0,"certs":[{"credentialID":42,"kakChanged":false,
      "subjectDN":"CN=Owner,O=Org","issuerDN":"CN=Root CA","validFrom":"20240101000000","validTo":"20250101000000",
      "remainingSigningCounter":-1,"version":3,"status":"valid","authMode":"IMPLICIT/BIP-CATTP"}]})");
  // The size is asserted because the next line takes the first element, which would be undefined
  // on an empty list.
  ASSERT_EQ(full.certs.size(), 1u);
  const CertItem& item = full.certs[0];
  EXPECT_EQ(item.credentialID, 42);
  EXPECT_EQ(item.kakChanged, std::optional<bool>(false));
  ASSERT_TRUE(item.subjectDN && item.issuerDN);
  EXPECT_EQ(item.subjectDN->commonName, std::optional<std::string>("Owner"));
  EXPECT_EQ(item.subjectDN->organization, std::optional<std::string>("Org"));
  EXPECT_EQ(item.issuerDN->commonName, std::optional<std::string>("Root CA"));
  EXPECT_EQ(item.validFrom, "20240101000000");
  EXPECT_EQ(item.validTo, "20250101000000");
  EXPECT_EQ(item.remainingSigningCounter, -1);
  EXPECT_EQ(item.version, 3);
  EXPECT_EQ(item.status, "valid");
  EXPECT_EQ(item.authMode, "IMPLICIT/BIP-CATTP");

  const CertList odd = listOf(R"({"error":0,"certs":[{"credentialID":"42","kakChanged":"true","subjectDN":"",
      "version":true,"status":1}]})");
  const CertItem& typed = odd.certs[0];
  EXPECT_EQ(typed.credentialID, 0);
  // An optional keeps "not sent as a Boolean" apart from a real false, which the full credential
  // above has. The number fields have no such state and fall back to 0.
  EXPECT_EQ(typed.kakChanged, std::nullopt);
  ASSERT_TRUE(typed.subjectDN) << "an empty text is still a name";
  EXPECT_FALSE(typed.subjectDN->commonName || typed.subjectDN->uid || typed.subjectDN->country);
  EXPECT_FALSE(typed.issuerDN) << "no issuerDN, no name";
  EXPECT_EQ(typed.version, 0);
  EXPECT_EQ(typed.status, "");
}

}  // namespace
