/*
 * Holds the look and the moves that registration screens share: bar colours, tinted images, the
 * photo header of a table, the localised row titles, and the step from one screen to the next
 * across several dismissals. The functions keep no state; they work on the views passed in, and on
 * the main thread because they touch the interface. The title lists are matched to values by
 * position, so their order is part of their meaning.
 */
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

void styleRegistrationBar(UINavigationBar& bar, const std::string& title) {
  // A white tint and title want a dark bar; this edition's "vexa-navBarColor" is nearly white,
  // on which they would not read: the bar takes the brand's text colour instead, its light
  // variant in either style, since the dark style's is a pale blue under the white title.
  bar.setBarTintColor(UIColor::fromCGColor(enableTextColor().cgColor()));
  bar.setTintColor(UIColor::white());
  if (auto item = bar.topItem()) item->setTitle(title);
  applyTitleStyle(bar);
  // Bar images are templates, drawn in the bar's tint: the blue back arrow would not show on the
  // dark bar.
  for (const auto& item : bar.items())
    for (const auto& button : item->leftBarButtonItems())
      if (auto image = button->image())
        button->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
  // The loop changes the buttons and not the bar, so the bar has to be told to draw its items
  // again.
  bar.itemsDidChange();
}

// The image pass of styleRegistrationBar on its own, for a bar whose colours and title are to stay
// as they are. Buttons without an image are skipped.
void templateBackArrow(UINavigationBar& bar) {
  for (const auto& item : bar.items())
    for (const auto& button : item->leftBarButtonItems())
      if (auto image = button->image())
        button->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
  bar.itemsDidChange();
}

void showTintedImage(UIImageView& view, const std::string& name) {
  auto image = UIImage::named(name);
  // An unknown name clears the view, so a picture set earlier does not linger.
  view.setImage(image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr);
  view.setTintColor(enableTextColor());
}

// Works by recursion, one dismissal per call. If A presents B and B presents C, a call with C and
// 2 dismisses C, calls itself with B and 1, dismisses B and presents next from A. With 0 or less
// nothing is dismissed and next goes on top.
void unwindThenPresent(const std::shared_ptr<UIViewController>& top, int unwind,
                       std::shared_ptr<UIViewController> next) {
  if (!top) return;
  // Read before the dismissal, which breaks the link between the two screens.
  auto presenter = top->presentingViewController();
  if (unwind <= 0) {
    presentOverFullScreen(*top, next);
    return;
  }
  // The presenter is held weakly, so a pending completion does not keep a closed screen alive. The
  // lambda is mutable so that next can be moved on to the following call.
  top->dismiss(/*animated=*/false,
               [below = std::weak_ptr<UIViewController>(presenter), unwind, next = std::move(next)]() mutable {
                 auto screen = below.lock();
                 if (!screen) return;
                 if (unwind == 1) return presentOverFullScreen(*screen, next);
                 unwindThenPresent(screen, unwind - 1, std::move(next));
               });
}

void setDocumentPhotoHeader(UITableView& table, CGFloat width, std::shared_ptr<UIImage> image) {
  constexpr CGFloat kPhotoHeight = 200;
  constexpr CGFloat kPhotoWidth = 150;
  auto band = UIView::make(CGRect{0, 0, width, kPhotoHeight});
  band->setBackgroundColor(UIColor::white());
  // For a width of 390 the photo starts at x = (390 - 150) / 2 = 120. A table stretches its header
  // to its own width, so the photo sits in a band and keeps its 150 points.
  auto photo = UIView::make<UIImageView>(CGRect{(width - kPhotoWidth) / 2, 0, kPhotoWidth, kPhotoHeight});
  photo->setContentMode(UIViewContentMode::scaleAspectFit);
  photo->setImage(std::move(image));
  band->addSubview(photo);
  table.setTableHeaderView(band);
}

namespace {

std::vector<std::string> localized(std::initializer_list<const char*> keys) {
  std::vector<std::string> texts;
  for (const char* key : keys) texts.push_back(localizedText(key));
  return texts;
}

}  // namespace

// Eleven rows. A title added or moved here must be matched in the values shown beside it.
std::vector<std::string> cardHolderTitles() {
  return localized({"text.method.biometric.fullname", "text.method.biometric.gender",
                    "text.method.biometric.prompt.nationality", "text.method.biometric.prompt.ethnic",
                    "text.method.biometric.prompt.religion", "text.method.biometric.dob",
                    "text.method.biometric.prompt.place_of_origin", "text.method.biometric.prompt.place_of_residence",
                    "text.method.biometric.prompt.personal_identification", "text.register.document.card.parent.name",
                    "text.method.biometric.prompt.name_of_spouse"});
}

std::vector<std::string> cardDocumentTitles() {
  return localized({"text.method.biometric.prompt.document_type", "text.method.biometric.personalnumber",
                    "text.method.biometric.prompt.ex_document_number", "text.method.biometric.prompt.issuing_country",
                    "text.method.biometric.issuance_date", "text.method.biometric.doe"});
}

std::vector<std::string> passportHolderTitles() {
  return localized({"text.method.biometric.fullname", "text.method.biometric.gender",
                    "text.method.biometric.prompt.nationality", "text.method.biometric.dob",
                    "text.method.biometric.pob"});
}

// Not interchangeable with the card's list, though both have six rows: the personal number is at
// index 2 here and at index 1 there.
std::vector<std::string> passportDocumentTitles() {
  return localized({"text.method.biometric.prompt.document_type", "text.register.passport.chip.number",
                    "text.method.biometric.personalnumber", "text.method.biometric.prompt.issuing_country",
                    "text.method.biometric.issuance_date", "text.method.biometric.doe"});
}
