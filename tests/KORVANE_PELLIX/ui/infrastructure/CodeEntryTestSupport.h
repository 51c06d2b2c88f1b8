#pragma once

#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPTextFormat.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

/// A code-entry screen as the application's are made: a code field whose editing-changed handler
/// regroups the code and whose should-change answer is the format's, a continue button the code
/// enables, a resend button, and an optional second input that must also be filled.
class CodeScreen : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::white());
    field = UIView::make<CustomTextField>(CGRect{20, 100, 300, 40});
    field->isOTP = true;
    field->setAccessibilityIdentifier("code");
    field->setDelegate(std::static_pointer_cast<CodeScreen>(shared_from_this()));
    field->addAction(
        [weak = weakSelf(this)](UIControl&) {
          if (auto self = weak.lock())
            formatOTPText(*self->field, self->field->separator, false, self->continueButton.get(), self->otherText);
        },
        UIControlEventEditingChanged);
    view()->addSubview(field);

    continueButton = UIView::make<ContinueButton>();
    continueButton->label->setText("Continue");
    continueButton->setEnabled(false);
    place(continueButton, {20, 200, 300});

    resendButton = UIView::make<UIReloadButton>();
    resendButton->label->setText("Resend");
    resendButton->setAccessibilityIdentifier("resend");
    place(resendButton, {20, 260, 200});
    NSLayoutConstraint::activate({resendButton->heightAnchor().constraintEqualToConstant(35)});
  }
  bool textFieldShouldChangeCharacters(UITextField& edited, NSRange range, const std::string& replacement) override {
    return shouldChangeOTPText(edited, range, replacement, *field);
  }

  /// Copies a send-code reply's format into the field, as a screen that formats its own fields.
  void applyFormat(const JSON& reply) { field->applyFormat(OTPInfo(OTPHandler::shared()->otpFormat(reply))); }

  std::shared_ptr<CustomTextField> field;
  std::shared_ptr<ContinueButton> continueButton;
  std::shared_ptr<UIReloadButton> resendButton;
  std::optional<std::string> otherText;

 private:
  struct Place {
    CGFloat x, y, width;
  };
  void place(const std::shared_ptr<UIView>& control, Place at) {
    view()->addSubview(control);
    control->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        control->leadingAnchor().constraintEqualTo(view()->leadingAnchor(), at.x),
        control->topAnchor().constraintEqualTo(view()->topAnchor(), at.y),
        control->widthAnchor().constraintEqualToConstant(at.width),
    });
  }
};

/// The application's way to a code screen: presented over the start screen at the window's root.
inline std::shared_ptr<CodeScreen> presentCodeScreen(AppHarness& harness) {
  auto root = UIViewController::make<UIViewController>();
  harness.show(root);
  auto screen = UIViewController::make<CodeScreen>();
  screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  root->present(screen, /*animated=*/false);
  harness.driver().runUntilIdle();
  return screen;
}
