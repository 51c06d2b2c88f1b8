/*
 * Plays whole journeys through the settings screens as text scripts, taking a screenshot at chosen
 * steps. Each test brings up its starting screen, by showHome() or by opening a screen directly,
 * and hands play() a script; the result lists the steps that failed, and the test expects that
 * list to be empty. Where a later step needs something only the service can supply, such as mailed
 * codes, the journey is split into two scripts with a wait between them.
 */
#include "KORVANE_PELLIX/account/AuthorizeForBioLoginVC.h"
#include "KORVANE_PELLIX/account/EmailStep1.h"
#include "KORVANE_PELLIX/account/PhoneStep1.h"
#include "KORVANE_PELLIX/account/SendSupportController.h"
#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/webkit/WKWebView.h"
#include "service/routes/Approvals.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"

namespace {

// The settings screens' roads as a script plays them, a screenshot per step: where they are looked
// at (KP_ACCOUNT_SHOTS names a folder that keeps them).
class SettingsRoadTest : public AccountTest {
 protected:
  // The name gives each journey its own folder for screenshots, so two scripts of one test need
  // different names. Callers compare the errors with an empty list, which prints the failed steps
  // when a journey breaks.
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    return harness.playRoad(script, harness.roadFolder("KP_ACCOUNT_SHOTS", name));
  }

  void showHome() {
    installTextViewTouchRule();
    harness.show(UIViewController::make<HomeController>());
    // The home screen's lists load under its spinner first.
    harness.runUntil([&] {
      // Before the first request goes out there may be no spinner yet, so the request count keeps
      // this wait from ending too early.
      auto top = harness.driver().topViewController();
      return harness.service().requests("/requests/list").size() > 0 && top &&
             !top->view()->viewWithTag(kSpinnerOverlayTag);
    });
    harness.advance(1);
  }
};

TEST_F(SettingsRoadTest, TheMenuSettingsAndLockRoad) {
  showHome();
  // The first btn_setting is the home screen's button and the second is the menu's row. The six
  // digits confirm the change to a PIN lock. The tap at 32 22 goes by position to the back button,
  // since the help row that follows belongs to the menu.
  auto result = play("menu",
                     "shot\ntapid btn_setting\nwait 1\nshot\ntapid btn_setting\nwait 1\nshot\n"
                     "tapid btn_app_security_pin\nwait 1\ntap 2\ntap 4\ntap 6\ntap 8\ntap 1\ntap 0\nwait 1\n"
                     "shot\nscroll down\nshot\ntapat 32 22\nwait 1\ntapid btn_help\nwait 2\nshot\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(UserDefaults::standard().string("checkLocked"), "PIN");
}

TEST_F(SettingsRoadTest, TheSupportReportRoad) {
  showHome();
  // Picks the certificate issue by its visible text, so the script is put together from the
  // localized label and follows the current language.
  auto result = play("support", "tapid btn_setting\nwait 1\ntapid btn_sendSupport\nwait 1\nshot\ntap " +
                                    localizedText("label.sendsupport.certificate") +
                                    "\ntapid txt_text_descript\ntype The list shows no credential\nshot\n"
                                    "tapid btn_send\nexpect Successful\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

TEST_F(SettingsRoadTest, TheOwnerDeletionPromptRoad) {
  auto settings = open(UIViewController::make<SettingsViewController>());
  // Called directly because the settings screen hides its deletion row at set-up, which leaves a
  // script nothing to tap.
  settings->deleteAccount();
  // The first tap accepts the warning, which brings the password prompt. The return key ends
  // editing before continue is tapped.
  auto result = play("delete", "wait 1\nshot\ntap " + localizedText("text.register.prompt.sendcapture.ok") +
                                   "\nwait 1\nshot\ntapid txt_password\ntype " + AppHarness::ownerPassword +
                                   "\nreturn\nshot\ntapid btn_continue\nexpect " +
                                   localizedText("text.activated.setting.dialog.delete.owner.result") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

TEST_F(SettingsRoadTest, TheEmailChangeRoad) {
  standin::CredentialSeed spec;
  spec.owner = seed.username;
  spec.email = "owner@example.vn";
  const int64_t id = standin::seedCredential(harness.service(), spec);
  auto detail = UIViewController::make<CertificateInfo>();
  detail->credentialID = id;
  detail->kakChanged = true;
  open(detail);
  // The change-email row comes with the credential's details, so the script has to wait until the
  // first section is filled.
  ASSERT_TRUE(waitUntil([&] { return !detail->dataSource[0].empty(); }));
  auto script = "tap " + localizedText("label.certificate.manage_change_email") +
                "\nwait 1\nshot\ntapid txt_new_email\ntype new.owner@example.vn\nreturn\ntapid btn_continue_inden\n"
                "wait 2\nshot\n";
  auto first = play("email", script);
  EXPECT_EQ(first.errors, std::vector<std::string>{});
  // The code screen follows the service's reply, which the clock's two seconds do not wait for.
  ASSERT_TRUE(waitUntil([&] { return harness.driver().findIdentifier("otpOldEmail") != nullptr; }));
  // Takes the code from the latest message to the address and removes its dashes, leaving just
  // what is typed into the field.
  auto bare = [&](const std::string& to) {
    std::string code = harness.service().outbox(to).back().code;
    std::erase(code, '-');
    return code;
  };
  // The old and the new address each receive their own code, and both are entered before
  // continuing. They exist only after the first script has run, so this one cannot be written
  // earlier.
  auto second =
      play("email-codes", "tapid otpOldEmail\ntype " + bare("owner@example.vn") + "\ntapid otpNewEmail\ntype " +
                              bare("new.owner@example.vn") + "\nreturn\nshot\ntapid btn_continue\nexpect " +
                              localizedText("result.email.change.success") + "\n");
  EXPECT_EQ(second.errors, std::vector<std::string>{});
}

TEST_F(SettingsRoadTest, ThePhoneChangeRoad) {
  open(UIViewController::make<PhoneStep1>());
  // Stops once a code has been typed for the old number, without confirming it, so the digits do
  // not have to match one the service sent.
  auto result = play("phone",
                     "shot\ntapid txt_newPhone\ntype 0912345678\nreturn\nshot\ntapid btn_continue\nwait 1\n"
                     "tapid txt_oldPhone\ntype 123456\nshot\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

TEST_F(SettingsRoadTest, TheBiometricLoginPromptRoad) {
  auto prompt = UIViewController::make<AuthorizeForBioLoginVC>();
  open(prompt);
  // The password is typed but never submitted. The journey is there for the prompt's look before
  // and after typing.
  auto result = play("biometric-prompt", "shot\ntapid txt_password\ntype wrong-password\nreturn\nshot\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

}  // namespace
