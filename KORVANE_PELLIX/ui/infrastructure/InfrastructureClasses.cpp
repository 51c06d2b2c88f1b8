/*
 * Tells the shared class registry which custom views exist, under which superclass, and which
 * outlets and properties can be set on them by name. Interface files refer to classes and members
 * by such strings, so the registration has to run before a file that uses them is loaded. The
 * function also installs a hook that runs alertControllerDidDisappear whenever an alert has gone.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"

#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertTitle.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CounterProgressBar.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomThumbView.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/PhoneTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultPinLabel.h"
#include "KORVANE_PELLIX/ui/infrastructure/RotatingCircularGradientProgressBar.h"
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerifyCodeView.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerticalAlignLabel.h"
#include "KORVANE_PELLIX/ui/infrastructure/customizeTextFieldReport.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

void registerInfrastructureClasses() {
  // One shared registry receives all the registrations below, so it is taken by reference; a copy
  // would lose them.
  auto& r = UIClassRegistry::shared();
  r.registerClass<UILabelPadding_Right, UILabel>();
  using Alignment = VerticalAlignLabel::VerticalAlignment;
  // The alignment is written as text in an interface file, so the table turns "top", "middle" or
  // "bottom" into the enum value before the setter runs: "middle" stores Alignment::middle.
  r.registerClass<VerticalAlignLabel, UILabel>().property<VerticalAlignLabel, Alignment>(
      "verticalAlignment", [](VerticalAlignLabel& label, Alignment alignment) { label.verticalAlignment = alignment; },
      UINibCases<Alignment>({{"top", Alignment::top}, {"middle", Alignment::middle}, {"bottom", Alignment::bottom}}));
  // The string is the outlet's name in the interface file and the member pointer is where the view
  // is stored. Renaming the member is caught by the compiler, but a changed string is not.
  r.registerClass<SingleLeftLabelCell, UITableViewCell>().outlet("label", &SingleLeftLabelCell::label);
  // Five outlets are connected by name; the string and the member have to be kept in step with the
  // interface file.
  r.registerClass<ResultAlertView, UIView>()
      .outlet("titleLabel", &ResultAlertView::titleLabel)
      .outlet("centerImage", &ResultAlertView::centerImage)
      .outlet("messageLabel", &ResultAlertView::messageLabel)
      .outlet("actionButtonStack", &ResultAlertView::actionButtonStack)
      .outlet("actionButtonView", &ResultAlertView::actionButtonView);
  r.registerClass<AlertActionButton, UIButton>();
  r.registerClass<AlertTitle, UILabel>();
  r.registerClass<AlertView, UILabel>();
  r.registerClass<image_result, UIImageView>();
  // Buttons, code and PIN entry, and the countdown rings.
  r.registerClass<ContinueButton, UIButton>();
  r.registerClass<PasscodeSignButton, UIButton>();
  // The lambda writes the flag straight into the field, with no further call on the button.
  r.registerClass<UIReloadButton, UIButton>().property<UIReloadButton, bool>(
      "isSendOTP", [](UIReloadButton& button, bool value) { button.isSendOTP = value; });
  r.registerClass<VerifyCodeView, UIView>();
  r.registerClass<CustomThumbView, UIView>();
  r.registerClass<CustomTextField, UITextField>();
  r.registerClass<RecoveryCodeTextField, UITextField>();
  r.registerClass<CircleTextField, UITextField>();
  r.registerClass<PhoneTextField, UITextField>();
  // Registered through the coder-only variant, unlike the other text fields here, so this class is
  // meant to be created from an interface file.
  r.registerCoderOnlyClass<customizeTextFieldReport, UITextField>();
  // The superclass is the application's own padded label, not UILabel, and has to match the C++
  // base.
  r.registerClass<ResultPinLabel, UILabelPadding_Center>();
  r.registerClass<CounterProgressBar, CircularProgressView>();
  // The two colours go through setters, while ringWidth is assigned directly to its field.
  r.registerClass<RotatingCircularGradientProgressBar, UIView>()
      .property<RotatingCircularGradientProgressBar, UIColor>(
          "color", [](RotatingCircularGradientProgressBar& bar, UIColor color) { bar.setColor(color); })
      .property<RotatingCircularGradientProgressBar, UIColor>(
          "gradientColor", [](RotatingCircularGradientProgressBar& bar, UIColor color) { bar.setGradientColor(color); })
      .property<RotatingCircularGradientProgressBar, double>(
          "ringWidth", [](RotatingCircularGradientProgressBar& bar, double width) { bar.ringWidth = width; });
  // Every alert hides the overlay a screen left for it once it has gone.
  UIAlertController::setDidDisappearExtension(
      [](UIAlertController& alert, bool) { alertControllerDidDisappear(alert); });
}
