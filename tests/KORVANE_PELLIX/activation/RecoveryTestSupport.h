#pragma once

#include "KORVANE_PELLIX/activation/CurrentRecovery.h"
#include "KORVANE_PELLIX/activation/NewRecoveryCode.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIScrollView.h"
#include "service/routes/Activation.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"

#include <string>

/// The activation screens up to the recovery-code screens, and what a test reads there.
class RecoveryTest : public ActivationTest {
 protected:
  void fault(const std::string& path, standin::FaultAction action, std::optional<int> nthCall = std::nullopt) {
    harness.service().addFault(standin::FaultRule{path, nthCall, {}, 1, std::move(action), ""});
  }

  /// The code screen with the recovery row as it comes (on for a first activation), the code the
  /// service sent, the PIN twice: the screen that ends the activation.
  template <class Screen>
  std::shared_ptr<Screen> reachRecoveryScreen() {
    auto screen = openCodeScreen();
    if (!screen) return nullptr;
    sendCode(*screen, latestCode());
    if (!waitFor<ActivateCreatePin>()) return nullptr;
    tapPin(seed.pin);
    tapPin(seed.pin);
    return waitFor<Screen>();
  }

  /// A first activation with the recovery code, through the screens: the proposed code, with
  /// continue or send-and-continue. The code as shown; "" when a step did not come.
  std::string activateWithRecoveryCode(bool sendCode = false) {
    auto setup = reachRecoveryScreen<NewRecoveryCode>();
    if (!setup) return "";
    const std::string code = setup->txt_recoveryCode.lock()->text();
    auto button = sendCode ? setup->send_continue.lock() : setup->btn_continue.lock();
    reveal(button);
    driver().tap(button);
    auto result = waitFor<ResultController>();
    if (!result || result->resultStatus != "true") return "";
    return code;
  }

  /// Scrolls the page holding `view` until it is shown whole, as the owner does before a tap on a
  /// button below the fold.
  void reveal(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    for (auto up = view->superview(); up; up = up->superview())
      if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(up)) {
        CGRect shown = scroll->convertRectTo(scroll->bounds(), nullptr);
        CGRect wanted = view->convertRectTo(view->bounds(), nullptr);
        if (wanted.maxY() > shown.maxY()) driver().scroll(scroll, {0, wanted.maxY() - shown.maxY()});
        return;
      }
  }

  /// Taps the code field, empties it and types `digits`.
  void retype(const RecoveryCodeEntry& screen, const std::string& digits) {
    auto field = screen.txt_recoveryCode.lock();
    ASSERT_TRUE(driver().tap(field));
    driver().backspace(static_cast<int>(field->text().size()));
    driver().type(digits);
  }

  static std::string digitsOf(const std::string& code) {
    std::string out;
    for (char c : code)
      if (c >= '0' && c <= '9') out.push_back(c);
    return out;
  }
  /// Whether `code` is groups of `group` digits, `groups` of them, joined by "-".
  static bool hasForm(const std::string& code, size_t group, size_t groups) {
    if (code.size() != group * groups + groups - 1) return false;
    for (size_t i = 0; i < code.size(); ++i) {
      const bool separator = (i + 1) % (group + 1) == 0;
      if (separator ? code[i] != '-' : (code[i] < '0' || code[i] > '9')) return false;
    }
    return true;
  }
  static bool isSixDigitForm(const std::string& code) { return hasForm(code, 3, 2); }
  static bool isTwelveDigitForm(const std::string& code) { return hasForm(code, 4, 3); }

  /// What an activated device keeps, none of which a failed activation may write.
  static void expectNothingActivated() {
    auto& defaults = UserDefaults::standard();
    for (const char* flag : {"deviceActivated", "activationAccount", "pinStatus", "checkLocked", "ssoEnable"})
      EXPECT_FALSE(defaults.object(flag)) << flag;
    EXPECT_FALSE(AppPinStore::shared()->currentPin());
  }

  size_t deviceSends() { return harness.service().requests("/activate/sendDevice").size(); }
};
