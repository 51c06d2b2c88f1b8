#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeInitData.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeResponseData.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"
#include "platform/security/SecKeychainTesting.h"
#include "service/DeviceCrypto.h"
#include "tests/KORVANE_PELLIX/credentials/RecordTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// The digests that both key tests go through. Index 2 serves where one digest is enough.
const char* const kDigestOIDs[] = {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.4", "2.16.840.1.101.3.4.2.1",
                                   "2.16.840.1.101.3.4.2.2", "2.16.840.1.101.3.4.2.3"};

// Holds the two challenges and the helpers that wrap a challenge as the service sends it and check
// the answer.
class UpgradeRecordsTest : public ::testing::Test {
 protected:
  // The presence of "signAlgoParams" is what asks for PSS; without the field an RSA key signs with
  // PKCS#1 v1.5. The "signAlgo" text is arbitrary here, so the tests also show that it does not
  // decide the padding.
  static JSON challengeOf(const Data& bytes, const char* oid, bool pss) {
    JSON challenge = {{"hashAlgorithmOID", oid}, {"signAlgo", "any"}, {"challenge", base64EncodedString(bytes)}};
    if (pss) challenge["signAlgoParams"] = "";
    return challenge;
  }
  /// Whether `signature` (Base64) is the key's answer to `challenge`, as the service checks it.
  static bool verifies(const standin::PublicKey& key, const char* oid, bool pss, const Data& challenge,
                       const std::string& signature) {
    // Text that is not Base64 counts as a failed check and does not stop the test.
    auto bytes = standin::unbase64(signature);
    return bytes && standin::verifyChallengeSignature(key, oid, pss, challenge, *bytes);
  }

  AppHarness harness{offlineRecords()};  // seven hours ahead of UTC
  // The two challenges differ, so a signature put into the wrong field would fail its check. Each
  // is 32 bytes long.
  const Data authChallenge = dataFromString("0123456789abcdef0123456789abcdef");
  const Data assignChallenge = dataFromString("fedcba9876543210fedcba9876543210");
};

TEST_F(UpgradeRecordsTest, ARequestIsLaidOutInRows) {
  const UpgradeRequestData data(replyOf(R"({"error":0,"errorDescription":"Success","responseID":"R1",
      "subject":{"O":["B","C"],"CN":["A"],"UID":["U1"],"ST":["Hà Nội"],"X":["ignored"]},
      "issuer":{"CN":["Example CA"],"C":["VN"]},
      "certificateProfile":{"name":"Personal 1Y","description":"One year"},
      "validFrom":"20240131200000","validTo":"2025-01-31","duration":365,
      "subjectAlternativeName":{"emails":["a@example.vn"],"dns":["example.vn"]},
      "iccid":"8984012345678901234"})"));
  const std::string cn = localizedText("label.certificate.subject.cn");
  const std::string o = localizedText("label.certificate.subject.o");
  const std::string st = localizedText("label.certificate.subject.st");
  EXPECT_EQ(data.error_code, 0);
  EXPECT_EQ(data.error_des, "Success");
  EXPECT_EQ(data.responseID, "R1");
  // The rows keep a fixed order, whatever the order in the reply: O comes first there but third
  // here. Each value of an array gets a row of its own, so the O label stands twice, and the
  // unknown X gets none.
  EXPECT_EQ(data.left_sub, (Texts{"UID", cn, o, o, st}));
  EXPECT_EQ(data.right_sub, (Texts{"U1", "A", "B", "C", "Hà Nội"}));
  EXPECT_EQ(data.sub_uid, Texts{"U1"});
  EXPECT_EQ(data.sub_cn, Texts{"A"});
  EXPECT_EQ(data.sub_o, (Texts{"B", "C"}));
  EXPECT_EQ(data.sub_st, Texts{"Hà Nội"});
  EXPECT_TRUE(data.sub_title.empty() && data.sub_email.empty() && data.sub_phone.empty() && data.sub_ou.empty() &&
              data.sub_l.empty() && data.sub_c.empty());
  // X is an array, so asking for it as a string gives nothing; the next line finds it as what it
  // is.
  EXPECT_EQ(stringField(data.subject, "X"), std::nullopt);
  EXPECT_TRUE(arrayField(data.subject, "X")) << "the subject is kept as received";
  EXPECT_EQ(data.left_issuer, (Texts{cn, localizedText("label.certificate.subject.c")}));
  EXPECT_EQ(data.right_issuer, (Texts{"Example CA", "VN"}));
  EXPECT_EQ(data.left_san,
            (Texts{localizedText("label.certificate.san.email"), localizedText("label.certificate.san.dns")}));
  EXPECT_EQ(data.right_san, (Texts{"a@example.vn", "example.vn"}));
  EXPECT_EQ(data.p_name, "Personal 1Y");
  EXPECT_EQ(data.p_des, "One year");
  EXPECT_EQ(data.notBefore, "01/02/2024") << "the instant shown once in +07:00";
  // The date with dashes is not in the compact form of "validFrom" and leaves the field empty.
  EXPECT_EQ(data.notAfter, "");
  // A number becomes text, whereas the text "365" in the mistyped reply below is not accepted.
  EXPECT_EQ(data.duration, "365");
  EXPECT_EQ(data.iccidString, "8984012345678901234");
  // The reply has neither "authData" nor "assignKeyData", so there was nothing to sign.
  EXPECT_TRUE(data.authSignBase64.empty() && data.assignKeyBase64.empty());
  // The approval screen's rows are the same rows, nothing signed.
  const auto rows = UpgradeRequestData::subjectRows(replyOf(R"({"subject":{"O":["B","C"],"CN":["A"],"UID":["U1"]}})"));
  EXPECT_EQ(rows.first, (Texts{"UID", cn, o, o}));
  EXPECT_EQ(rows.second, (Texts{"U1", "A", "B", "C"}));

  // Mistyped parts are left empty one by one without spoiling the record. The missing error code
  // reads as 0 here, unlike in the final response, where it reads as -1.
  const UpgradeRequestData empty(replyOf(R"({"subject":"CN=A","issuer":[],"duration":"365","iccid":7})"));
  EXPECT_EQ(empty.error_code, 0);
  EXPECT_TRUE(empty.left_sub.empty() && empty.left_issuer.empty() && empty.subject.empty());
  EXPECT_TRUE(empty.duration.empty() && empty.iccidString.empty());
}

TEST_F(UpgradeRecordsTest, TheDeviceRSAKeySignsByTheChallengesDigestAndPadding) {
  auto rsa = VexaRSAHelper::shared();
  EXPECT_TRUE(rsa->generateKeyPair());
  // The public half comes from the same key that will sign, in the form the service would receive.
  const auto key = standin::parsePublicKey(SwKeyConvert::exportPublicKey(rsa->privateKey->key).value());
  ASSERT_TRUE(key);
  // False selects the RSA key. It has to be set here, since each record below signs while it is
  // constructed.
  VexaKeystore::shared()->isSendEcKeyToServer = false;
  // Five digests with two paddings make ten rounds, each signing both challenges.
  for (const char* oid : kDigestOIDs)
    for (bool pss : {false, true}) {
      SCOPED_TRACE(std::string(oid) + (pss ? " PSS" : " PKCS#1 v1.5"));
      const UpgradeRequestData data(JSON{{"authData", challengeOf(authChallenge, oid, pss)},
                                         {"assignKeyData", challengeOf(assignChallenge, oid, pss)}});
      EXPECT_TRUE(verifies(key, oid, pss, authChallenge, data.authSignBase64));
      EXPECT_TRUE(verifies(key, oid, pss, assignChallenge, data.assignKeyBase64));
      // Checking against the other padding must fail. Otherwise a record that ignored the
      // challenge's parameters could pass unnoticed.
      EXPECT_FALSE(verifies(key, oid, !pss, authChallenge, data.authSignBase64)) << "the padding chosen";
    }
}

TEST_F(UpgradeRecordsTest, TheDeviceECKeySignsTheChallengeAsTheDigestAndNothingElseSigns) {
  auto rsa = VexaRSAHelper::shared();
  // An RSA pair exists on purpose, so that a fall-back to it would produce a signature and be
  // noticed.
  EXPECT_TRUE(rsa->generateKeyPair());
  const auto key = standin::parsePublicKey(VexaECDSAHelper::shared()->exportPublicKey().value());
  ASSERT_TRUE(key);
  VexaKeystore::shared()->isSendEcKeyToServer = true;
  // The digest named by the challenge must not change how the EC key signs: the challenge's bytes
  // themselves take the place of the digest.
  for (const char* oid : kDigestOIDs) {
    SCOPED_TRACE(oid);
    const UpgradeRequestData data(JSON{{"authData", challengeOf(authChallenge, oid, /*pss=*/false)},
                                       {"assignKeyData", challengeOf(assignChallenge, oid, /*pss=*/false)}});
    EXPECT_TRUE(verifies(key, oid, false, authChallenge, data.authSignBase64));
    EXPECT_TRUE(verifies(key, oid, false, assignChallenge, data.assignKeyBase64));
  }
  // The two challenges are independent; a missing one leaves its field empty and the other is
  // still signed.
  const UpgradeRequestData onlyAssign(JSON{{"assignKeyData", challengeOf(assignChallenge, kDigestOIDs[2], false)}});
  EXPECT_TRUE(onlyAssign.authSignBase64.empty());
  EXPECT_TRUE(verifies(key, kDigestOIDs[2], false, assignChallenge, onlyAssign.assignKeyBase64));
  // The dumped challenge is a string that contains JSON. It is not parsed a second time, so
  // nothing is signed.
  const UpgradeRequestData notAnObject(JSON{{"authData", challengeOf(authChallenge, kDigestOIDs[2], false).dump()}});
  EXPECT_TRUE(notAnObject.authSignBase64.empty());

  // The enclave key unreadable: the RSA key, though it could sign, is never used instead.
  SecItemAttributes ecKey;
  ecKey.itemClass = SecClass::key;
  ecKey.applicationTag = dataFromString(VexaECDSAHelper::keyTag);
  // At least one stored item must have been hit. If the search found none, the key would still
  // work and the checks below would test nothing.
  ASSERT_GE(SecKeychainDamageItems(ecKey), 1u);
  const UpgradeRequestData failing(JSON{{"authData", challengeOf(authChallenge, kDigestOIDs[2], false)},
                                        {"assignKeyData", challengeOf(assignChallenge, kDigestOIDs[2], false)}});
  EXPECT_EQ(failing.authSignBase64, "");
  EXPECT_EQ(failing.assignKeyBase64, "");
  // Back to the RSA key. Without this last record the empty fields above could also mean that the
  // RSA key was unable to sign.
  VexaKeystore::shared()->isSendEcKeyToServer = false;
  const UpgradeRequestData rsaSigned(JSON{{"authData", challengeOf(authChallenge, kDigestOIDs[2], false)}});
  EXPECT_FALSE(rsaSigned.authSignBase64.empty()) << "the RSA key could have signed";
}

// A profile is kept when both its name and its description are strings. Of the four in the second
// reply P1 and P4 remain, so the two lists stay parallel. An object in place of the array gives no
// profiles.
TEST_F(UpgradeRecordsTest, AnInitialiseReplyKeepsOnlyDescribedProfiles) {
  const std::tuple<const char*, Texts, Texts> cases[] = {
      {R"({"profiles":[{"name":"P1"},{"name":"P2"}]})", {}, {}},
      {R"({"profiles":[{"name":"P1","description":"D1"},{"description":"D2"},{"name":"P3","description":7},
          {"name":"P4","description":"D4"}]})",
       {"P1", "P4"},
       {"D1", "D4"}},
      {R"({"profiles":{"name":"P1","description":"D1"}})", {}, {}},
  };
  for (const auto& [reply, names, descriptions] : cases) {
    const UpgradeInitData data(replyOf(reply));
    EXPECT_EQ(data.arr_name, names) << reply;
    EXPECT_EQ(data.arr_description, descriptions) << reply;
    // A reply without a code reads as 0 in this record.
    EXPECT_EQ(data.error_code, 0) << reply;
  }
  const UpgradeInitData read(replyOf(R"({"error":3208,"errorDescription":"expired","responseID":"R2"})"));
  EXPECT_EQ(read.error_code, 3208);
  EXPECT_EQ(read.error_des, "expired");
  EXPECT_EQ(read.responseID, "R2");
}

// A response without an integer code gets -1, so that silence, or the text "0", cannot be taken
// for success. Zero must really have been sent.
TEST_F(UpgradeRecordsTest, AResponseWithoutACodeIsNoSuccess) {
  struct Case {
    const char* reply;
    int64_t error;
    const char* certificates;
  };
  // Of several certificates the first is kept. An empty array, or a bare string in its place,
  // gives an empty field while the error code is still read.
  const Case cases[] = {
      {R"({})", -1, ""},
      {R"({"error":"0"})", -1, ""},
      {R"({"error":0,"certificates":["first","second"]})", 0, "first"},
      {R"({"error":0,"certificates":[]})", 0, ""},
      {R"({"error":12,"certificates":"first"})", 12, ""},
  };
  for (const auto& c : cases) {
    const UpgradeResponseData data(replyOf(c.reply));
    EXPECT_EQ(data.error_code, c.error) << c.reply;
    EXPECT_EQ(data.certificates, c.certificates) << c.reply;
  }
  const UpgradeResponseData full(replyOf(R"({"error":0,"errorDescription":"OK","responseID":"R3",
      "remainingCounter":2,"tempLockoutDuration":300,"csr":"CSR","credentialID":"C-1","amount":1500000,
      "currencyCode":"VND","orderInfo":"Renewal","orderUUID":"O-1"})"));
  EXPECT_EQ(full.error_des, "OK");
  EXPECT_EQ(full.responseID, "R3");
  EXPECT_EQ(full.remainingCounter, 2);
  EXPECT_EQ(full.tempLockoutDuration, 300);
  EXPECT_EQ(full.csr, "CSR");
  EXPECT_EQ(full.credentialID, "C-1");
  // The amount stays a number here, without the grouping and currency sign that an order record
  // adds.
  EXPECT_EQ(full.amount, 1500000);
  EXPECT_EQ(full.currencyCode, "VND");
  EXPECT_EQ(full.orderInfo, "Renewal");
  EXPECT_EQ(full.orderUUID, "O-1");
}

TEST_F(UpgradeRecordsTest, TheNextOneTimeCodeIsKeptUnlessBlank) {
  const UpgradeResponseData next(replyOf(R"({"error":0,"otpEncrypted":"c2VhbGVk"})"));
  EXPECT_EQ(next.otpEncrypted, "c2VhbGVk");
  // Building the record was enough to store the code; the test makes no other call.
  EXPECT_EQ(UserDefaults::standard().typedString("otpEncrypted"), std::optional<std::string>("c2VhbGVk"));
  const UpgradeResponseData blank(replyOf(R"({"error":0,"otpEncrypted":"  \n"})"));
  // The blank code is still kept in the record as received. Only the stored value is protected: it
  // remains the one from the first reply, which is why the two records are built in this order.
  EXPECT_EQ(blank.otpEncrypted, "  \n");
  EXPECT_EQ(UserDefaults::standard().typedString("otpEncrypted"), std::optional<std::string>("c2VhbGVk"));
}

}  // namespace
