#include "KORVANE_PELLIX/account/PhoneStep1.h"

#include "KORVANE_PELLIX/account/PhoneStep2.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/String.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"

void PhoneStep1::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void PhoneStep1::viewDidLoad() {
  UIViewController::viewDidLoad();
  hideKeyBoard(*this);
  auto field = txt_newPhone.lock();
  auto button = btn_continue.lock();
  if (field) applyStandardHeight(*field, *view());
  if (button) button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  applyPlaceholder();
  if (auto item = nav_item.lock()) item->setTitle(localizedText("prompt.change.phone"));
  if (field) {
    auto self = std::static_pointer_cast<PhoneStep1>(shared_from_this());
    field->addTarget(self, &PhoneStep1::enableButtonWithTextField, UIControlEventEditingChanged);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
  }
  if (button) {
    button->label->setText(localizedText("button.title.continue"));
    button->setEnabled(false);
    button->setupView();
  }
}

void PhoneStep1::applyPlaceholder() {
  if (auto field = txt_newPhone.lock())
    field->setAttributedPlaceholder(NSAttributedString(
        localizedText("placeholder.phone.new"), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                                 {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void PhoneStep1::enableButtonWithTextField(UITextField& textField) {
  auto button = btn_continue.lock();
  if (!button) return;
  button->setEnabled(countCharacters(textField.text()) >= 6);
  button->setupView();
}

bool PhoneStep1::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void PhoneStep1::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

void PhoneStep1::textFieldDidEndEditing(UITextField& textField) {
  if (textField.text().find_first_not_of(" \t") == std::string::npos) applyPlaceholder();
}

void PhoneStep1::clicked_changePhoneStep1(UIButton&) { showPhoneStep2(); }

void PhoneStep1::showPhoneStep2() {
  auto step2 = UIViewController::make<PhoneStep2>();
  auto field = txt_newPhone.lock();
  if (!field) return;
  step2->phoneNum = field->text();
  step2->credentialID = credentialID;
  animateTransitionFromRight(*this);
  std::weak_ptr<PhoneStep2> weak = step2;
  presentOverFullScreen(*this, step2, [weak] {
    if (auto shown = weak.lock()) shown->resumeCountdown(identifyTimer::changePhone);
  });
}

void PhoneStep1::clicked_back(UIBarButtonItem&) {
  animateTransitionFromLeft(*this);
  dismiss(/*animated=*/false);
}
