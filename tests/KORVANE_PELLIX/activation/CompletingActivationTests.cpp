/*
 * Tests what ActivateDevice stores once the service has accepted a device, for a first activation
 * and for a recovery. Replies are built by hand and passed straight to the completion methods, and
 * the results are read from the user defaults, the keystore, the PIN store and the certificate
 * database. SetUp plants the data of an earlier owner, so the checks can tell a value that was
 * replaced from one that was kept or removed. The complete helper adds both tokens to a reply; the
 * last test goes round it to leave one out.
 */
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

/// One accepted reply of a road with a recovery code and what its completion leaves stored.
struct StoreCase {
  const char* name;
  JSON reply;  // besides the tokens
  std::optional<std::string> fullname;
  std::optional<std::string> identification;
  std::vector<std::string> simA;  // the certificates of ICCID "A"; none when it is not stored
  // Tells whether the flag exists afterwards, not which value it has.
  bool faceFlagWritten = false;
};

class CompletingActivationTest : public ::testing::Test {
 protected:
  // The loop over the cases also calls this by hand, so it has to put the earlier owner's data
  // back over whatever a case has stored.
  void SetUp() override {
    auto keystore = VexaKeystore::shared();
    keystore->username = "owner.test";
    keystore->deviceUUID = "9B2D4F60-1A3C-4E5F-8D7B-6C5A4B3C2D1E";
    // Completions then arrive on the main queue, which the complete helper drains before it reads
    // the outcome.
    VerikoBackend::shared()->setCompletionsOnMain(true);
    // What an earlier owner of the phone left.
    UserDefaults::standard().set("Earlier Owner", "fullname");
    keystore->store("079000000001", "owner_cccd");
    // The SIM PIN is planted in the keystore and in the user defaults, because the completion has
    // to clear both.
    keystore->store("1234", "pkiSimPin");
    UserDefaults::standard().set("1234", "pkiSimPin");
    DatabaseHelper::shared()->updateData("OLD", {"earlier certificate"});
  }

  /// Runs the road's completion on `reply` (with both tokens), as an accepted device send does.
  bool complete(bool recovery, JSON reply) {
    // The reply is taken by value, so these fields do not find their way into the caller's table
    // of cases.
    reply["error"] = 0;
    reply["errorDescription"] = "Successful";
    reply["accessToken"] = "access-token";
    reply["refreshToken"] = "refresh-token";
    // Written out after the fields are added, so that the bytes and the parsed reply passed on
    // together say the same.
    const std::string text = reply.dump();
    const Data data(text.begin(), text.end());
    std::optional<bool> outcome;
    Completion<bool> done("test completion", [&](bool accepted) { outcome = accepted; });
    auto rsa = VexaRSAHelper::shared();
    EXPECT_TRUE(rsa->generateKeyPair());
    // The recovery is handed the private key generated above, while the first activation takes no
    // key as an argument.
    if (recovery)
      ActivateDevice::shared()->completeRecovery(rsa->privateKey->key, nullptr, reply, data, "135790", std::move(done));
    else
      ActivateDevice::shared()->completeFirstActivation(reply, data, nullptr, "135790", std::move(done));
    harness.driver().runUntilIdle();
    // A completion that never ran counts as not accepted.
    return outcome.value_or(false);
  }

  // Nothing means that the flag was not written. The entry is looked up first because the boolean
  // reader cannot tell a missing entry from a stored false.
  std::optional<bool> faceFlag() {
    auto navex = Navexv2::shared();
    auto value = UserDefaults::standard().object(navex->uuidDevice + "-" + navex->supportKey);
    if (!value) return std::nullopt;
    return UserDefaults::standard().boolValue(navex->uuidDevice + "-" + navex->supportKey);
  }

  // No service is started, since the replies come from the tests themselves.
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
};

TEST_F(CompletingActivationTest, TheFirstActivationStoresTheOwnerAndRebuildsTheSimStore) {
  // Only the first entry is usable, and of its certificates the number is skipped, which leaves c1
  // and c2 for "A". The others lack an ICCID, have certificates that are no object, have an ICCID
  // that is no text, or are no object at all; they are passed over without failing the activation.
  const JSON sims =
      JSON::array({JSON{{"iccid", "A"}, {"certs", JSON{{"x", "c1"}, {"y", 5}, {"z", "c2"}}}},
                   JSON{{"certs", JSON{{"x", "no iccid"}}}}, JSON{{"iccid", "B"}, {"certs", "not an object"}},
                   JSON{{"iccid", 7}, {"certs", JSON{{"x", "iccid not a text"}}}}, "not an object"});
  // Without ownerInfo the earlier name and number stay. With an incomplete one the missing parts
  // are stored as empty texts, so the earlier owner's do not remain beside the new document type.
  // A pkiSimInfos that is no array counts as no certificates.
  const std::vector<StoreCase> cases{
      {"noOwnerInfo", JSON{{"pkiSimInfos", sims}}, "Earlier Owner", "079000000001", {"c1", "c2"}, false},
      {"partialOwnerInfo", JSON{{"ownerInfo", JSON{{"identificationType", "PASSPORT"}}}}, "", "", {}, true},
      {"fullOwnerInfo",
       JSON{{"ownerInfo", JSON{{"fullName", "Trần Thị Bình"}, {"identificationType", "X"}, {"identification", "42"}}},
            {"pkiSimInfos", "not an array"}},
       "Trần Thị Bình",
       "42",
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto& defaults = UserDefaults::standard();
    // SetUp does not touch this flag, so it is removed here, or one written by an earlier case
    // would count for the next.
    defaults.removeObject(Navexv2::shared()->uuidDevice + "-" + Navexv2::shared()->supportKey);
    ASSERT_TRUE(complete(/*recovery=*/false, c.reply));
    EXPECT_EQ(defaults.string("fullname"), c.fullname);
    EXPECT_EQ(VexaKeystore::shared()->load("owner_cccd"), c.identification);
    EXPECT_EQ(DatabaseHelper::shared()->certificates("A"), c.simA);
    EXPECT_TRUE(DatabaseHelper::shared()->certificates("B").empty());
    EXPECT_TRUE(DatabaseHelper::shared()->certificates("OLD").empty()) << "the store is emptied first";
    EXPECT_EQ(faceFlag().has_value(), c.faceFlagWritten);
    EXPECT_FALSE(defaults.object("pkiSimPin"));
    EXPECT_FALSE(VexaKeystore::shared()->load("pkiSimPin")) << "the earlier owner's SIM PIN is gone";
    EXPECT_EQ(AppPinStore::shared()->currentPin(), "135790");
    EXPECT_TRUE(defaults.boolValue("deviceActivated"));
    // These replies carry no otpEncrypted, and the entry stays missing instead of being stored
    // empty.
    EXPECT_EQ(defaults.string("otpEncrypted"), std::nullopt);
  }
}

TEST_F(CompletingActivationTest, TheRecoveryKeepsAFullNameItIsNotGiven) {
  ASSERT_TRUE(complete(/*recovery=*/true,
                       JSON{{"ownerInfo", JSON{{"identification", "42"}}}, {"otpEncrypted", "b3RwLWJsb2I="}}));
  // This is where the two roads differ: for the same missing name the first activation stores an
  // empty text, while the recovery keeps what was there.
  EXPECT_EQ(UserDefaults::standard().string("fullname"), "Earlier Owner");
  EXPECT_EQ(VexaKeystore::shared()->load("owner_cccd"), "42");
  // The missing document type is still stored as an empty text; keeping the old value applies to
  // the name.
  EXPECT_EQ(VexaKeystore::shared()->load("owner_cccd_type"), "");
  EXPECT_EQ(faceFlag(), false) << "a kind of document the identity service does not look up";
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), "b3RwLWJsb2I=");
  EXPECT_FALSE(VexaKeystore::shared()->load("pkiSimPin"));
  EXPECT_EQ(AppPinStore::shared()->currentPin(), "135790");
}

TEST_F(CompletingActivationTest, AFirstActivationReplyWithoutATokenStoresNothing) {
  auto& defaults = UserDefaults::standard();
  // Has the access token but no refresh token, so the reply is refused although its error code is
  // 0.
  JSON reply{{"error", 0}, {"errorDescription", "Successful"}, {"accessToken", "access-token"}};
  std::optional<bool> outcome;
  EXPECT_TRUE(VexaRSAHelper::shared()->generateKeyPair());
  ActivateDevice::shared()->completeFirstActivation(reply, Data(), nullptr, "135790",
                                                    Completion<bool>("test", [&](bool ok) { outcome = ok; }));
  // The queue is not drained before this check, so the refusal has to be reported within the call
  // itself. An outcome that was never set would not equal false.
  EXPECT_EQ(outcome, false);
  EXPECT_FALSE(defaults.object("deviceActivated"));
  EXPECT_FALSE(AppPinStore::shared()->currentPin());
  EXPECT_EQ(defaults.string("fullname"), "Earlier Owner");
  // The old certificates are still there, so the tokens are checked before the store is emptied.
  EXPECT_EQ(DatabaseHelper::shared()->certificates("OLD"), std::vector<std::string>{"earlier certificate"});
}

}  // namespace
