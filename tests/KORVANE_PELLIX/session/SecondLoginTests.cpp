/*
 * Walks the password step of device activation on its real screens: each test types a user name,
 * taps on to the password screen, then edits, taps and looks at the outcome. The outcome is read
 * in three places, namely the screen and its toast, the requests the service recorded, and the
 * user and device kept in memory and in the keystore. The driver has to run until idle, or a wait
 * has to succeed, before a result is read.
 */
#include "KORVANE_PELLIX/activation/ActivateDevice.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

/// The password step, as the user-name screen opens it for the seed's owner.
class SecondLoginTest : public ActivationTest {
 protected:
  // Gives null when either screen does not come up, so a test asserts on the result before it
  // touches a field.
  std::shared_ptr<SecondLoginViewController> openPasswordStep() {
    auto names = openUserNameScreen();
    if (!names) return nullptr;
    typeInto(names->user_textField.lock(), seed.username);
    driver().tap(names->btn_continue.lock());
    return waitFor<SecondLoginViewController>();
  }
  bool continueEnabled(SecondLoginViewController& login) { return login.btn_login.lock()->isEnabled(); }
};

TEST_F(SecondLoginTest, TheUserNameStaysAsGivenAndContinueNeedsFourCharactersInEach) {
  auto login = openPasswordStep();
  ASSERT_TRUE(login) << driver().dumpControllers();
  auto name = login->txt_username.lock();
  auto password = login->txt_password.lock();
  EXPECT_EQ(name->text(), seed.username);
  EXPECT_FALSE(continueEnabled(*login));

  // Any change of the user name's text or selection brings it back.
  name->setText("someone.else");
  // The selection callback is called by hand, and the name must be the seed's again as soon as it
  // returns.
  login->textFieldDidChangeSelection(*name);
  EXPECT_EQ(name->text(), seed.username);

  // The placeholder goes while the password is edited and comes back after.
  ASSERT_TRUE(driver().tap(password));
  EXPECT_FALSE(password->attributedPlaceholder());
  typeInto(password, "abc");
  EXPECT_FALSE(continueEnabled(*login)) << "3 characters";
  // The tap's result is ignored on purpose: what counts is that three characters lead to no
  // request.
  driver().tap(login->btn_login.lock());
  driver().runUntilIdle();
  EXPECT_EQ(harness.service().requests("/activate/login").size(), 0u);
  // Typing adds to what is there, so "abc" and "d" make four characters, the first length that
  // enables the button.
  typeInto(password, "d");
  EXPECT_TRUE(continueEnabled(*login)) << "4 and more";
  password->setText("");
  login->view()->endEditing(/*force=*/true);
  driver().runUntilIdle();
  ASSERT_TRUE(password->attributedPlaceholder());
  EXPECT_EQ(password->attributedPlaceholder()->string(), localizedText("placeholder.password"));
}

TEST_F(SecondLoginTest, AnAcceptedLoginKeepsTheUserAndDeviceAndARefusalKeepsNothing) {
  auto login = openPasswordStep();
  ASSERT_TRUE(login);
  // The rule holds for one request: the first login is refused with two tries left, and the second
  // gets the service's own answer.
  harness.service().addFault(FaultRule{"/activate/login",
                                       std::nullopt,
                                       {},
                                       1,
                                       FaultAction::reply(3000, "Wrong password", {{"remainingCounter", 2}}),
                                       ""});
  typeInto(login->txt_password.lock(), "Wrong-Passw0rd");
  ASSERT_TRUE(driver().tap(login->btn_login.lock()));
  ASSERT_TRUE(waitUntil([&] { return toastText(*login).has_value(); }));
  EXPECT_NE(toastText(*login)->find("2"), std::string::npos) << *toastText(*login);
  EXPECT_EQ(top<SecondLoginViewController>(), login);
  // Memory and keystore are both checked, since a refused name left in either would outlive the
  // attempt.
  EXPECT_TRUE(ActivateDevice::shared()->username().empty());
  EXPECT_TRUE(VexaKeystore::shared()->username.empty());

  // Typing appends, so the wrong password is cleared before the right one goes in.
  login->txt_password.lock()->setText("");
  typeInto(login->txt_password.lock(), AppHarness::ownerPassword);
  ASSERT_TRUE(driver().tap(login->btn_login.lock()));
  auto code = waitFor<ActivationViewController>();
  ASSERT_TRUE(code) << driver().dumpControllers();
  EXPECT_EQ(ActivateDevice::shared()->username(), seed.username);
  EXPECT_EQ(VexaKeystore::shared()->username, seed.username);
  EXPECT_EQ(VexaKeystore::shared()->deviceUUID, code->deviceUUID);
  EXPECT_FALSE(code->deviceUUID.empty());
}

}  // namespace
