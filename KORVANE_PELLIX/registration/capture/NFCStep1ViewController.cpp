/*
 * Shows the instructions for reading a chip, worded and pictured for the document held by the
 * shared `Navexv2`, and leads on to the reading screen. Title and picture are taken from that
 * shared state once, at load, so the document type must be settled before then. Both ways out
 * leave this screen: continue swaps it for the next one, back asks first through
 * `confirmLeavingChipRoad`, which the next screen uses as well.
 */
#include "KORVANE_PELLIX/registration/capture/NFCStep1ViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/NFCStep2ViewController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

void confirmLeavingChipRoad(UIViewController& screen) {
  // The question is queued, not asked at once, so the screen is held weakly and looked up again
  // when the block runs; a screen gone by then asks nothing.
  DispatchQueue::main().async([weak = weakSelf(&screen)] {
    auto shown = weak.lock();
    if (!shown) return;
    showConfirmAlert(
        *shown, "", localizedText("register.navex.v2.alert.message"),
        [weak] {
          // Stands outside the weak check on purpose of order: the shared state is cleared first,
          // and even if the screen itself has gone by the time OK is tapped.
          Navexv2::shared()->reset();
          if (auto leaving = weak.lock()) leaving->dismiss(/*animated=*/false);
        },
        [] {});
  });
}

void NFCStep1ViewController::loadView() { loadInterfaceFile(*this, "NFCStep1ViewController"); }

void NFCStep1ViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupView();
}

void NFCStep1ViewController::setupView() {
  auto navex = Navexv2::shared();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto container = navigationController()) container->setNavigationBarHidden(false, /*animated=*/false);
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, navex->navigationTitle());
  struct Line {
    std::weak_ptr<UILabel> label;
    long lines;
    AppFontKind font;
    CGFloat size;
    const char* key;
  };
  // One row for each label: its line limit, font, size and text key. The loop skips a label whose
  // outlet is not connected.
  const Line lines[] = {{lbl1, 2, AppFontKind::medium, 16, "text.method.biometric.read.id.card"},
                        {lbl2, 3, AppFontKind::regular, 14, "text.method.biometric.read.id.card_detail"},
                        {lbl3, 3, AppFontKind::regular, 14, "text.method.biometric.enable.nfc"}};
  for (const auto& line : lines)
    if (auto label = line.label.lock()) {
      label->setTextColor(enableTextColor());
      label->setTextAlignment(NSTextAlignment::center);
      label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
      label->setNumberOfLines(line.lines);
      label->setFont(appFont(line.font, line.size));
      label->setText(localizedText(line.key));
    }
  if (auto picture = img_nfc.lock())
    picture->setImage(UIImage::named(navex->isPassport() ? "nfc-passport" : "nfc_citizen"));
  if (auto button = btnCon.lock()) {
    button->label->setText(localizedText("text.continue"));
    button->setEnabled(true);
  }
}

void NFCStep1ViewController::btnConTap(UIButton&) {
  // Unwinding one level removes this screen before the next is presented, so the two never stack
  // and the next screen's presenter is the one this screen had.
  unwindThenPresent(selfController(), 1, UIViewController::make<NFCStep2ViewController>());
}

void NFCStep1ViewController::backItemTap(UIBarButtonItem&) { confirmLeave(); }

void NFCStep1ViewController::confirmLeave() { confirmLeavingChipRoad(*this); }
