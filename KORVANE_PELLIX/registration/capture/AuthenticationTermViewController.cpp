/*
 * Explains the three steps of the chip reading and leads on to the scan of the document's zone.
 * The wording follows the document kind that the shared Navexv2 holds when the view loads; it is
 * read once, so a later change does not reach the labels. Continue replaces this screen with
 * ScanMRZ, back only dismisses it.
 */
#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/ScanMRZ.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

// UIKit calls this before `viewDidLoad`, which needs the outlets of the interface file.
void AuthenticationTermViewController::loadView() { loadInterfaceFile(*this, "AuthenticationTermViewController"); }

void AuthenticationTermViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto navex = Navexv2::shared();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto logo = logo_center.lock()) logo->setImage(UIImage::named("logo_mid"));
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, navex->navigationTitle());
  if (auto back = backItem.lock()) back->setTitle(std::string());
  if (auto button = btn_continue.lock()) button->label->setText(localizedText("text.continue"));
  if (auto heading = lblAuthenTerm.lock()) {
    heading->setTextColor(enableTextColor());
    heading->setFont(appFont(AppFontKind::medium, 16));
    heading->setNumberOfLines(2);
    heading->setTextAlignment(NSTextAlignment::center);
    heading->setText(localizedText("text.method.biometric.authen"));
  }
  const bool passport = navex->isPassport();
  // These three hold keys, not texts; they are translated in the table below.
  const std::string a = passport ? "text.register.chip.step.1.passport" : "text.register.chip.step.1.eid";
  const std::string b = passport ? "text.method.biometric.identity.scan.mrz.title.passport"
                                 : "text.method.biometric.identity.scan.mrz.title.citizen";
  const std::string c = passport ? "text.register.chip.step.3.passport" : "text.register.chip.step.3.citizen";
  // Steps 1 and 3 put the common passage first and join the two without a blank, so a blank
  // between them has to come from the translations. Step 2 starts with the document's own title
  // and adds the blank itself.
  const std::pair<std::weak_ptr<UILabel>, std::string> steps[] = {
      {lbl_step1, localizedText("text.register.chip.step.1") + localizedText(a)},
      {lbl_step2, localizedText(b) + " " + localizedText("text.register.chip.step.2")},
      {lbl_step3, localizedText("text.register.chip.step.3") + localizedText(c)}};
  for (const auto& [weak, text] : steps)
    if (auto label = weak.lock()) {
      label->setFont(appFont(AppFontKind::medium, 14));
      label->setTextColor(enableTextColor());
      label->setText(text);
    }
  // The number labels get only font and colour here; their text is not set.
  for (const auto& weak : {lbl_num_step1, lbl_num_step2, lbl_num_step3})
    if (auto label = weak.lock()) {
      label->setFont(appFont(AppFontKind::medium, 22));
      label->setTextColor(enableTextColor());
    }
}

void AuthenticationTermViewController::btnContinueTap(UIButton&) {
  // Put off until the tap has been handled, so the screen is not taken down inside its own
  // button's event. It may be gone by then, hence the weak pointer; once locked, `guide` keeps it
  // alive through the unwinding.
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto guide = weak.lock();
    if (!guide) return;
    unwindThenPresent(guide, 1, UIViewController::make<ScanMRZ>());
  });
}

// Navexv2 is left untouched, so the chosen document kind outlasts the way back.
void AuthenticationTermViewController::btnBackTap(UIBarButtonItem&) { dismiss(/*animated=*/false); }
