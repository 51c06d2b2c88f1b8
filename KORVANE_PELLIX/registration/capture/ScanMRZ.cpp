/*
 * Fills the guide that comes before the camera scan of a document, with one layout serving both
 * passport and citizen card. setupView does the work once, at load: it asks the shared Navexv2 for
 * the bar title and the document kind, then picks wording and picture by that kind. The outlets
 * are weak, so each is locked before use and a missing one is skipped.
 */
#include "KORVANE_PELLIX/registration/capture/ScanMRZ.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/VEXAMrzScannerController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

void ScanMRZ::loadView() { loadInterfaceFile(*this, "ScanMRZ"); }

void ScanMRZ::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupView();
}

void ScanMRZ::setupView() {
  auto navex = Navexv2::shared();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto container = navigationController()) container->setNavigationBarHidden(false, /*animated=*/false);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, navex->navigationTitle());
  if (auto button = btnCon.lock()) {
    button->label->setText(localizedText("text.continue"));
    button->setEnabled(true);
  }
  if (auto title = lblname1.lock()) {
    title->setTextColor(enableTextColor());
    title->setNumberOfLines(1);
    title->setTextAlignment(NSTextAlignment::center);
    title->setFont(appFont(AppFontKind::medium, 16));
  }
  const std::pair<std::weak_ptr<UILabel>, const char*> numbers[] = {{lbl_1, "1."}, {lbl_2, "2."}, {lbl_3, "3."}};
  for (const auto& [weak, text] : numbers)
    if (auto label = weak.lock()) {
      label->setFont(appFont(AppFontKind::medium, 22));
      label->setText(std::string(text));
      label->setTextColor(enableTextColor());
    }
  const bool passport = navex->isPassport();
  const std::string kind = passport ? "passport" : "citizen";
  // The kind is the variable part of the key: a passport's first step reads
  // "text.method.register.identity.passport.guide.step1". A new kind needs all four texts under
  // its own name.
  const std::pair<std::weak_ptr<UILabel>, std::string> texts[] = {
      {lblname1, "text.method.biometric.identity.scan.mrz.title." + kind},
      {lbl_guide_step1, "text.method.register.identity." + kind + ".guide.step1"},
      {lbl_guide_step2, "text.method.register.identity." + kind + ".guide.step2"},
      {lbl_guide_step3, "text.method.register.identity." + kind + ".guide.step3"}};
  for (const auto& [weak, key] : texts)
    if (auto label = weak.lock()) {
      // The title takes its text here too but was styled above at 16 points; without this test it
      // would shrink to 14.
      if (label != lblname1.lock()) {
        label->setFont(appFont(AppFontKind::medium, 14));
        label->setTextColor(enableTextColor());
      }
      label->setText(localizedText(key));
    }
  // The two picture names differ in their separator, so they cannot be built from the kind.
  if (auto picture = img_document.lock()) picture->setImage(UIImage::named(passport ? "mrz-passport" : "mrz_citizen"));
}

void ScanMRZ::btnCon_tapped(UIButton&) {
  presentOverFullScreen(*this, UIViewController::make<VEXAMrzScannerController>());
}

void ScanMRZ::backItemTap(UIBarButtonItem&) {
  // Dismissing through the presenter also removes whatever is still shown over this screen.
  if (auto presenter = presentingViewController()) presenter->dismiss(/*animated=*/false);
}
