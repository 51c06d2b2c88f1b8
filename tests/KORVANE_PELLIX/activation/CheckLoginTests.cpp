/*
 * Tests the user-name screen at the start of the activation, together with the titles it shares
 * with the PIN and code screens. The titles follow the stored activationAccount, the continue
 * button follows the length of the typed name, and the reply to /preLogin decides between the
 * password step and a toast. Replies are scripted with fault, which has to be called before the
 * tap that sends the request.
 */
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"

namespace {

using standin::FaultAction;
using standin::FaultRule;

class CheckLoginTest : public ActivationTest {
 protected:
  void fault(const std::string& path, FaultAction action) {
    harness.service().addFault(FaultRule{path, std::nullopt, {}, 1, std::move(action), ""});
  }
};

TEST_F(CheckLoginTest, TheTitlesFollowTheStoredActivationAccount) {
  struct Case {
    std::optional<std::string> stored;
    std::string names;  // the user-name and PIN screens
    std::string code;   // the code screen: a missing value reads as an activation
  };
  const std::string activate = localizedText("nav.activate.account");
  const std::string recover = localizedText("button.title.recover.account");
  // "false" gives the activation title and "true" the recovery title on all three screens. A
  // missing value parts them: the user-name and PIN screens have a blank title, while the code
  // screen shows the activation one.
  const Case cases[] = {
      {"false", activate, activate}, {"true", recover, recover}, {"", recover, recover}, {std::nullopt, "", activate}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<missing>"));
    auto& defaults = UserDefaults::standard();
    // A missing value needs a real removal, or the one stored by the case before would still be
    // read.
    if (c.stored)
      defaults.set(*c.stored, "activationAccount");
    else
      defaults.removeObject("activationAccount");
    auto names = UIViewController::makeWithNib<CheckLoginController>("CheckLoginView");
    // The title is read right after loading, without presenting the screen. Each case makes new
    // controllers after the value is stored, because a view that is already loaded would not be
    // loaded again.
    names->loadViewIfNeeded();
    EXPECT_EQ(names->navItem.lock()->title(), c.names);
    auto pin = UIViewController::make<ActivateCreatePin>();
    pin->loadViewIfNeeded();
    EXPECT_EQ(pin->nav_item_title.lock()->title(), c.names);
    auto code = UIViewController::make<ActivationViewController>();
    code->loadViewIfNeeded();
    EXPECT_EQ(code->nav_item.lock()->title(), c.code);
  }
}

TEST_F(CheckLoginTest, ContinueGoesByTheLengthAsTypedAndSendsTheNameAsItIs) {
  auto names = openUserNameScreen();
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow);
  auto cont = names->btn_continue.lock();
  EXPECT_FALSE(cont->isEnabled());
  // Three blanks are one short of the four characters needed; the next one enables the button and
  // the backspace disables it again.
  typeInto(names->user_textField.lock(), "   ");
  EXPECT_FALSE(cont->isEnabled());
  driver().type(" ");
  EXPECT_TRUE(cont->isEnabled()) << "blanks count";
  driver().backspace();
  EXPECT_FALSE(cont->isEnabled());
  driver().type(" ");
  // The service answers with no "ssoEnabled" and no "state": the password step without them.
  fault("/preLogin", FaultAction::reply(0, "Successful"));
  driver().tap(cont);
  auto login = waitFor<SecondLoginViewController>();
  ASSERT_TRUE(login);
  // The four blanks reach the service and the password step untrimmed.
  EXPECT_EQ(harness.service().last("/preLogin")->parsedBody.value("user", ""), "    ");
  EXPECT_EQ(login->username_string, "    ");
  // With both fields missing from the reply, the flag falls back to false and the state to an
  // empty text.
  EXPECT_FALSE(login->ssoEnable);
  EXPECT_EQ(login->state, "");
}

TEST_F(CheckLoginTest, ARefusalOrAReplyWithoutCodeIsToastedAndTheScreenStays) {
  auto names = openUserNameScreen();
  typeInto(names->user_textField.lock(), seed.username);
  // The first reply has an error code and the second has none. Both count as refusals that show
  // the reply's description, so the second toasts "Successful" although the road does not go on.
  const std::pair<FaultAction, std::string> cases[] = {
      {FaultAction::reply(3001, "Unknown user"), "Unknown user"},
      {FaultAction::removeField("error"), "Successful"},
  };
  size_t sent = 0;
  for (const auto& [action, toast] : cases) {
    SCOPED_TRACE(toast);
    harness.advance(4);  // the last toast has gone
    fault("/preLogin", action);
    driver().tap(names->btn_continue.lock());
    ++sent;
    // Waits for this round's own request as well as a toast. The count rises by one with each tap,
    // so a reply to an earlier tap cannot end the wait.
    ASSERT_TRUE(waitUntil(
        [&] { return harness.service().requests("/preLogin").size() == sent && toastText(*names).has_value(); }));
    EXPECT_EQ(toastText(*names), toast);
    // The same screen keeps the typed name, which lets the next case tap continue without typing
    // it again.
    EXPECT_EQ(top<CheckLoginController>(), names);
    EXPECT_EQ(names->user_textField.lock()->text(), seed.username);
  }
}

}  // namespace
