/*
 * Offers the identity documents and sends the user down one of two roads. The button handlers end
 * in `openChipRoad` or `openPhotoRegistration`, except that a chip passport without NFC gets only
 * a toast. Both roads write the choice into shared objects before presenting the next controller,
 * which receives no arguments, so those writes are how the choice travels on.
 */
#include "KORVANE_PELLIX/registration/capture/RegisterViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/AuthenticationTermViewController.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/RegisterStepCRL.h"
#include "KORVANE_PELLIX/registration/service/Identity.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/corenfc/NFCTagReaderSession.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

void RegisterViewController::loadView() { loadInterfaceFile(*this, "RegisterViewController"); }

void RegisterViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto logo = logo_center.lock()) logo->setImage(UIImage::named("logo_mid"));
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, localizedText("text.method.biometric.choose"));
  if (auto back = backItem.lock()) back->setTitle(std::string());
  // Outlets are paired with their text keys so that one loop can style them alike; one that is not
  // connected is skipped.
  const std::pair<std::weak_ptr<UILabel>, const char*> labels[] = {{lbl_not_register, "text.register.notregister"},
                                                                   {lbl_email, "text.register.email"},
                                                                   {lbl_hotline, "text.register.hotline"}};
  for (const auto& [weak, key] : labels) {
    auto label = weak.lock();
    if (!label) continue;
    label->setTextColor(enableTextColor());
    label->setTextAlignment(NSTextAlignment::left);
    label->setFont(appFont(AppFontKind::medium, 14));
    // Zero lifts the line limit, so a long translation wraps at word boundaries instead of being
    // cut off.
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setText(localizedText(key));
  }
  const std::pair<std::weak_ptr<ContinueButton>, const char*> buttons[] = {
      {btn_cccd_chip, "text.register.button.cccd.chip"},
      {btn_cccd_nonchip, "text.register.button.cccd.nonchip"},
      {btn_passport_chip, "text.register.button.passport.chip"},
      {btn_passport_nonchip, "text.register.button.passport.nonchip"},
      {btn_cmnd, "text.register.button.cmnd"}};
  for (const auto& [weak, key] : buttons)
    if (auto button = weak.lock()) button->label->setText(localizedText(key));
}

// The passport flag goes to both the reader's `ICAOConfiguration` and `Navexv2`; the two must
// agree, so change them together. The completion given to `setVersion` ignores its result, and the
// guide is presented without waiting for it.
void RegisterViewController::openChipRoad(bool passport, const std::string& titleKey) {
  // The chip road speaks the framework's second interface: set before its first call.
  Identity::shared()->setVersion(Completion<bool>("RegisterViewController.setVersion", [](bool) {}));
  ICAOConfiguration::shared()->setISPassport(passport);
  auto navex = Navexv2::shared();
  navex->setIsPassport(passport);
  navex->setNavigationTitle(localizedText(titleKey));
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, UIViewController::make<AuthenticationTermViewController>());
}

void RegisterViewController::cccdChipHandle(UIButton&) {
  // Both conditions must hold: the flag in `Navexv2` turns the chip road off even on a device that
  // can read. The fallback records `CITIZEN_CARD`, not `CITIZEN_CARD_NON_CHIP`, so the photo road
  // still carries the chip card's title.
  if (!Navexv2::shared()->isCannotNFC() && NFCTagReaderSession::readingAvailable())
    return openChipRoad(/*passport=*/false, "text.register.button.cccd.chip");
  openPhotoRegistration(OCRType::CITIZEN_CARD);
}

void RegisterViewController::pasportChipHandle(UIButton&) {
  // Unlike the citizen card, this asks only whether reading is available and ignores
  // `isCannotNFC`. There is no switch to photographs either; the user has to pick the passport
  // without chip for that.
  if (NFCTagReaderSession::readingAvailable())
    return openChipRoad(/*passport=*/true, "text.register.button.passport.chip");
  makeToast(*view(), localizedText("result.device.not.support"), HRToastConfig{});
}

void RegisterViewController::nonChipCCCDHandle(UIButton&) { openPhotoRegistration(OCRType::CITIZEN_CARD_NON_CHIP); }
void RegisterViewController::noneChipPassportHandle(UIButton&) { openPhotoRegistration(OCRType::PASSPORT); }
void RegisterViewController::cmndHandle(UIButton&) { openPhotoRegistration(OCRType::IDENTITY_CARD); }

// `RegisterStepCRL` reads the title from the helper when its view loads, so the three setters must
// run before the presentation; making the controller first is harmless as long as its view is not
// touched.
void RegisterViewController::openPhotoRegistration(OCRType type) {
  auto next = UIViewController::make<RegisterStepCRL>();
  auto registration = RegistrationHelper::shared();
  registration->setOcrDocumentType(type);
  struct Road {
    RsspDocumentType kind;
    const char* titleKey;
  };
  // The lambda runs at once and yields the service kind and the title key as a pair, so one cannot
  // be set without the other. Both citizen card types share the kind `citizen` and differ only in
  // title: `CITIZEN_CARD_NON_CHIP`, for example, gives `citizen` with the "cccd.nonchip" key.
  auto road = [type]() -> Road {
    switch (type) {
      case OCRType::PASSPORT: return {RsspDocumentType::passport, "text.register.button.passport.nonchip"};
      case OCRType::CITIZEN_CARD: return {RsspDocumentType::citizen, "text.register.button.cccd.chip"};
      case OCRType::CITIZEN_CARD_NON_CHIP: return {RsspDocumentType::citizen, "text.register.button.cccd.nonchip"};
      case OCRType::IDENTITY_CARD: return {RsspDocumentType::personal, "text.register.button.cmnd"};
    }
    // Reached only by a value that no case names; the function then still has a defined result,
    // with the kind `unkown`.
    return {RsspDocumentType::unkown, ""};
  }();
  registration->setRsspDocumentType(road.kind);
  registration->setNavigationTitle(localizedText(road.titleKey));
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, next);
}

// Closes this screen without animation and leaves the shared registration objects as they are; the
// next choice overwrites the values its road uses.
void RegisterViewController::backItemTap(UIBarButtonItem&) { dismiss(/*animated=*/false); }
