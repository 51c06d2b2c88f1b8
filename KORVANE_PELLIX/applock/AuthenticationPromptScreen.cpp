/*
 * Runs the prompt screen whose title, prompt and picture a subclass supplies through look().
 * Loading the view fills the outlets, appearing raises flags on the shared SecurityToken, and
 * disappearing lowers them again. The two button actions only forward to the virtual retry() and
 * goBack(), so a subclass changes the behaviour there.
 */
#include "KORVANE_PELLIX/applock/AuthenticationPromptScreen.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kInterfaceFile[] = "AuthenticationPrompt";

}  // namespace

void AuthenticationPromptScreen::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

void AuthenticationPromptScreen::viewDidLoad() {
  UIViewController::viewDidLoad();
  // One copy serves the whole setup, so title, prompt and picture come from the same look().
  const Look shown = look();
  // Outlets are weak and locked one by one: a missing one is skipped and the others are still
  // filled.
  if (auto prompt = touch_text.lock()) {
    prompt->setSetTextColor(enableTextColor());
    prompt->setText(localizedText(shown.promptKey));
  }
  if (auto picture = imgIdentity.lock()) {
    picture->setTintColor(enableTextColor());
    picture->setImage(editionImage(shown.imageName));
  }
  if (auto item = navItem.lock()) item->setTitle(localizedText(shown.titleKey));
  if (auto retryButton = btn_retry.lock()) {
    retryButton->label->setText(localizedText("text.button.retry"));
    retryButton->setEnabled(true);
    retryButton->setHidden(false);
  }
  if (auto bar = navigationBar.lock()) applyDarkBarLook(*bar);
}

void AuthenticationPromptScreen::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  auto session = SecurityToken::shared();
  session->isSecurityWillShow = true;
  // look() is asked here and again on disappearing. Its biometric answer must stay the same while
  // the screen is up, or the flag raised here would not be lowered.
  if (look().biometric) session->isProcessingBiometrics = true;
}

void AuthenticationPromptScreen::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  auto session = SecurityToken::shared();
  session->isSecurityWillShow = false;
  if (look().biometric) session->isProcessingBiometrics = false;
}

void AuthenticationPromptScreen::back_clicked(UIBarButtonItem&) { goBack(); }
void AuthenticationPromptScreen::retry_clicked(UIButton&) { retry(); }

void AuthenticationPromptScreen::goBack() { dismissFromLeft(*this); }
