/*
 * Turns framework errors into texts and shows them as toasts on the screen that is on top. Both
 * presenting functions hop to the main queue first, so the text is chosen and the screen looked up
 * when the block runs, not when the error arrives. The text for a wrong code comes from a
 * callback, which lets the caller keep its own attempt counter.
 */
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIViewController.h"

namespace {

void toastOnTop(const std::string& text) {
  if (auto top = identityTopScreen()) makeToast(*top->view(), text, HRToastConfig{});
}

}  // namespace

std::shared_ptr<UIViewController> identityTopScreen() { return topmostViewController(keyWindowRootViewController()); }

std::string identityErrorText(VERIKOError error, bool isPhone, const std::function<std::string()>& invalidOtpMessage) {
  switch (error) {
    case VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS:
      return localizedText(isPhone ? "register.navex.v2.phone.exist" : "register.navex.v2.email.exist");
    case VERIKOError::OTP_CODE_IS_EXPIRED: return localizedText("register.navex.v2.otp.expired");
    // The callback runs for this error alone, so other errors do not use up an attempt. Without a
    // callback the text is "", and presentIdentityError logs the error instead.
    case VERIKOError::OTP_CODE_IS_INVALID: return invalidOtpMessage ? invalidOtpMessage() : "";
    case VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED: return localizedText("register.navex.v2.otp.blocked");
    default: return "";
  }
}

void presentIdentityError(VERIKOError error, bool isPhone, std::function<std::string()> invalidOtpMessage,
                          std::function<void()> completion) {
  DispatchQueue::main().async(
      [error, isPhone, invalidOtpMessage = std::move(invalidOtpMessage), completion = std::move(completion)] {
        // Call this once per error: a second call for a wrong code would take off another attempt.
        const std::string text = identityErrorText(error, isPhone, invalidOtpMessage);
        if (text.empty())
          log(printedName(error), LogLevel::error);
        else
          toastOnTop(text);
        if (completion) completion();
      });
}

std::string invalidOtpText(int remainingCounter) {
  // With 2 attempts left this gives the invalid-code text, a full stop with no space after it, the
  // counter label, " 2 " and the closing text.
  return localizedText("register.navex.v2.otp.invalid") + "." + localizedText("result.remaing.counter") + " " +
         std::to_string(remainingCounter) + " " + localizedText("result.time.to.attemp");
}

void toastIdentityErrorDescription(VERIKOError error) {
  DispatchQueue::main().async([error] { toastOnTop(errorDescription(error)); });
}
