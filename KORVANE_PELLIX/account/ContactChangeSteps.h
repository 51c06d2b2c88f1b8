#pragma once

#include <string>

class ContinueButton;
class CustomTextField;
class UINavigationItem;
class UITextField;
class UIViewController;

// What the first steps of an e-mail and a phone change (`EmailStep1`, `PhoneStep1`) share.

/// The step's look: `titleKey` for the title, the field at the standard height with the
/// placeholder of `placeholderKey`, continue 35 points high and disabled until the entry fits,
/// and the keyboard closed by a tap elsewhere. Outlets may be missing.
void setUpNewContactStep(UIViewController& screen, UINavigationItem* item, const std::string& titleKey,
                         CustomTextField* field, const std::string& placeholderKey, ContinueButton* button);
/// The placeholder of `key` in the enable colour, "Roboto-Regular" 14.
void applyNewContactPlaceholder(UITextField& field, const std::string& key);
/// Continue enabled as `fits` says, then redrawn.
void enableContinue(ContinueButton* button, bool fits);
/// `text` without the spaces and tabs at its ends; other blanks stay.
std::string trimmedOfSpacesAndTabs(const std::string& text);
