#pragma once

#include "platform/foundation/String.h"

#include <optional>
#include <string>

class CustomTextField;
class UIButton;
class UITextField;

// Grouping of typed codes (XXX-XXX) and of plain strings (hexadecimal values, " " every 2). The
// field functions reshape the text and set a button's enabled state; nothing else. Main thread.

/// `self` with `separator` after every `n` characters from the start, never before the first
/// character or after the last: "1234567", "-", 3 gives "123-456-7". A group size of 0 or less
/// inserts nothing.
[[nodiscard]] std::string insertingSeparator(const std::string& self, const std::string& separator, int n);
/// The same, in place.
void insertSeparator(std::string& self, const std::string& separator, int n);

/// Regroups `self`'s code text by the format `self` holds (a `CustomTextField`) and enables or
/// disables `continueButton` when given. With an empty separator it only updates the button. An
/// empty text, a field that holds no format or a text longer than the format changes nothing.
/// Screens call it from their editing-changed handler; `otherText` is a second input that must
/// also be filled.
void formatOTPText(UITextField& self, const std::string& separator, bool isDeleting, UIButton* continueButton,
                   const std::optional<std::string>& otherText);
/// The default grouping ("-"): XXX-XXX up to 6 characters, XXXX-XXX and XXXX-XXXX for 7 and 8.
/// The button is enabled exactly at 7 or 9 characters and a filled `otherText` (when given).
void formatDefaultOTPText(UITextField& self, bool isDeleting, UIButton* continueButton,
                          const std::optional<std::string>& otherText);
/// Enables `button` exactly when `self`'s text is as long as its `maxLength`; a given
/// `otherText` of blanks and tabs only disables it.
void updateContinueButton(UITextField& self, UIButton& button, const std::optional<std::string>& otherText);
/// What a screen's should-change method answers: whether the edit leaves `self`'s text no
/// longer than `field`'s format. A paste or filled-in code (more than one character) first
/// regroups the current text. An edit outside the text is refused.
bool shouldChangeOTPText(UITextField& self, const NSRange& range, const std::string& replacement,
                         const CustomTextField& field);
