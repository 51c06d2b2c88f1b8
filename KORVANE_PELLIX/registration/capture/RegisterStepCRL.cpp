/*
 * Shows the step list of the photo road and leads on to contact entry. Loading the view fills the
 * bar, labels and button from localized texts, with the bar title taken from the shared
 * `RegistrationHelper`. From there the user moves forward through `tapContinueWithSender`, back
 * through `tapBack`, or out through the cancel button added to the navigation item.
 */
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/entry/InputEmailController.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/BadgeLabels.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

void RegisterStepCRL::loadView() { loadInterfaceFile(*this, "RegisterStepCRL"); }

void RegisterStepCRL::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The title is read once, while the view loads, so whoever opens this screen must store it in
  // the helper before presenting; a later change there does not reach the bar.
  const std::string title = RegistrationHelper::shared()->navigationTitle();
  if (auto bar = nav_bar.lock()) styleRegistrationBar(*bar, title);
  if (auto item = nav_title.lock()) item->setTitle(title);
  if (auto label = lbl_title.lock()) {
    label->fontStyle = appFont(AppFontKind::medium, 15);
    label->setText(localizedText("text.register.info.title"));
  }
  // The fourth step carries the key numbered 5: no key numbered 4 is used.
  const std::pair<std::weak_ptr<LabelFirstBaseLine_Right>, const char*> steps[] = {
      {lbl_step1, "text.register.info.step1"},
      {lbl_step2, "text.register.info.step2"},
      {lbl_step3, "text.register.info.step3"},
      {lbl_step5, "text.register.info.step5"}};
  // The outlets are weak, so a label that is missing from the loaded interface is skipped and the
  // others still get their text.
  for (const auto& [weak, key] : steps)
    if (auto label = weak.lock()) label->setText(localizedText(key));
  if (auto button = btn_continue.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    button->setEnabled(true);
    button->setupView();
  }
  if (auto item = nav_title.lock()) addCancelToRootButton(item);
}

// Nothing is checked or stored here: the button is enabled from the start, and the next controller
// is presented over this one, which stays underneath for the way back.
void RegisterStepCRL::tapContinueWithSender(UIButton&) {
  auto next = UIViewController::make<InputEmailController>();
  next->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  next->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  animateTransitionFromRight(*this);
  present(next, /*animated=*/true);
}

void RegisterStepCRL::tapBack(UIBarButtonItem&) { dismissFromLeft(*this); }
