/*
 * Shows a text to be read with two answers under it, and keeps agree locked until the reader is
 * near the end. `viewDidLoad` styles the outlets, takes heading and body from the derived screen's
 * `headingKey` and `bodyText`, and makes the first check; after that each scroll repeats it. An
 * outlet that is not connected is skipped.
 */
#include "KORVANE_PELLIX/registration/capture/AgreementScreen.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITextView.h"

namespace {

constexpr CGFloat kEndSlack = 40;

void styleChoice(ContinueButton& button, const std::string& textKey, const std::string& imageName) {
  button.label->setText(localizedText(textKey));
  button.isContinue = false;
  const auto prefix = editionImagePrefix();
  // An image the edition lacks leaves the button with the picture it already had.
  if (auto image = UIImage::named(prefix + imageName + "_enable")) button.right_image_enable = image;
  button.setupView();
  if (auto image = UIImage::named(prefix + imageName + "_disable")) button.right_image_disable = image;
  button.setupView();
}

}  // namespace

void AgreementScreen::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto logo = logo_top.lock()) showTintedImage(*logo, "logo_top");
  if (auto bar = nav.lock()) styleRegistrationBar(*bar, localizedText("button.title.registration"));
  if (auto back = backItem.lock()) back->setTitle(std::string());
  if (auto agree = btn_agree.lock()) {
    // Locked before the check at the end of this method, which may unlock it straight away.
    agree->setEnabled(false);
    styleChoice(*agree, "text.agree", "up");
  }
  if (auto refuse = btn_dontAgree.lock()) styleChoice(*refuse, "text.dontagree", "down");
  if (auto heading = lblTerm.lock()) {
    heading->setTextColor(enableTextColor());
    heading->setNumberOfLines(3);
    heading->setTextAlignment(NSTextAlignment::center);
    heading->setFont(appFont(AppFontKind::medium, 16));
    heading->setText(localizedText(headingKey()));
  }
  if (auto text = termTextView.lock()) {
    text->setBackgroundColor(UIColor::white());
    text->setFont(appFont(AppFontKind::medium, 14));
    text->setTextColor(enableTextColor());
    text->setTextAlignment(NSTextAlignment::justified);
    // The links are shown, not followed: a tap in the text opens nothing.
    text->setEditable(false);
    text->setAttributedText(bodyText());
    // The delegate is weak, so the text view does not keep alive the screen that shows it.
    text->setDelegate(std::weak_ptr<UIScrollViewDelegate>(weakSelf(this)));
    text->setContentOffset(CGPoint{0, 0});
  }
  // A text that fits is never scrolled and would not call the delegate, so this call unlocks agree
  // for it.
  checkScrolledToEnd();
}

void AgreementScreen::scrollViewDidScroll(UIScrollView&) { checkScrolledToEnd(); }

void AgreementScreen::checkScrolledToEnd() {
  auto text = termTextView.lock();
  auto agree = btn_agree.lock();
  if (!text || !agree) return;
  // Sizes are right only after a pending layout has run; old ones could unlock agree too early.
  if (auto root = viewIfLoaded()) root->layoutIfNeeded();
  // A text 1000 points high in a view of 400 unlocks at offset 1000 - 400 - 40 = 560. One of 300
  // points gives -140, which offset 0 already passes.
  if (text->contentOffset().y >= text->contentSize().height - text->bounds().size.height - kEndSlack) {
    agree->setEnabled(true);
    agree->setupView();
  }
}
