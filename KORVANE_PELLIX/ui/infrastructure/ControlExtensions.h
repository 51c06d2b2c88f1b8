#pragma once

#include <memory>

class UIAlertController;
class UITextField;
class UITextView;
class UIView;
class UIViewController;

// Small additions to the platform's controls for input screens. Main thread.

/// The field's maximum length in characters: 150 when never set (which cuts nothing).
int maxLength(const UITextField& self);
/// Keeps `length` with the field (released with it) and, once per field, makes every edit cut
/// the field's text to its first `maxLength` characters.
void setMaxLength(UITextField& self, int length);
/// The cutting action (`fixWithTextField:`): `textField`'s text cut to `self`'s `maxLength`
/// characters (grapheme clusters); a text no longer is set again unchanged.
void fixWithTextField(UITextField& self, UITextField& textField);
/// The whole text is one e-mail address: local part, "@", domain, "." and 2 to 64 letters.
bool isValidEmail(const UITextField& self);
/// A height constraint: 5 % of `reference`'s width on a tablet, 35 points on a phone, none on
/// other devices; `self` stops translating its autoresizing mask in any case.
void applyStandardHeight(UIView& self, UIView& reference);
/// A tap anywhere on `self`'s view ends editing without force; taps still reach the controls.
void hideKeyBoard(UIViewController& self);
/// The action of that tap: the first responder may refuse to resign.
void closeKeyboard(UIViewController& self);
/// A text view's done action: it resigns as first responder.
void doneButtonAction(UITextView& self);

/// The view hidden (then forgotten) when an alert next disappears; nothing at start.
std::shared_ptr<UIView> alertOverlayView();
void setAlertOverlayView(std::shared_ptr<UIView> view);
/// What every alert does after it disappeared: hides `alertOverlayView` and clears it. Installed
/// for all alerts by the class registration.
void alertControllerDidDisappear(UIAlertController& self);
