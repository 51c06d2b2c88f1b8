/*
 * Shared helpers for the first step of a contact change: one prepares the screen, the others are
 * called again as the user types or leaves the field. They keep no state, so the calling screen
 * decides whether the entry fits.
 */
#include "KORVANE_PELLIX/account/ContactChangeSteps.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewController.h"

void setUpNewContactStep(UIViewController& screen, UINavigationItem* item, const std::string& titleKey,
                         CustomTextField* field, const std::string& placeholderKey, ContinueButton* button) {
  if (item) item->setTitle(localizedText(titleKey));
  if (field) {
    applyStandardHeight(*field, *screen.view());
    applyNewContactPlaceholder(*field, placeholderKey);
  }
  if (button) {
    button->label->setText(localizedText("button.title.continue"));
    // Each call activates another height constraint, so the setup belongs in viewDidLoad, once per
    // view.
    button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
    enableContinue(button, false);
  }
  hideKeyBoard(screen);
}

void applyNewContactPlaceholder(UITextField& field, const std::string& key) {
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void enableContinue(ContinueButton* button, bool fits) {
  if (!button) return;
  button->setEnabled(fits);
  button->setupView();
}

// For "  a b\t" the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain, "a
// b". A text of only spaces and tabs returns early as empty, because there is no first index to
// count from.
std::string trimmedOfSpacesAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
