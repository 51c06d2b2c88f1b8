/*
 * Helper functions for input screens: a length limit for text fields, a standard height, closing
 * the keyboard by a tap, and a view that goes away with an alert. The limit is stored on the field
 * and read again at each edit, so changing it needs no new handler. The alert's view sits in one
 * slot shared through the current environment, which the setter fills and the alert's
 * disappearance empties.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"

#include "KORVANE_PELLIX/ui/styled/TextHelpers.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/AssociatedKey.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace {

// Kept on the field itself rather than in a table of fields, so a released screen frees them.
const AssociatedKey<int> maxLengthKey{"maxLength"};
constexpr int kDefaultMaxLength = 150;
constexpr const char* kFixSelector = "fixWithTextField:";

// Wraps the pointer so that the getter, the setter and the alert hook all work on the same slot.
struct AlertOverlay {
  std::shared_ptr<UIView> view;
};
std::shared_ptr<AlertOverlay> alertOverlay() {
  return Environment::current().shared<AlertOverlay>([] { return std::make_shared<AlertOverlay>(); });
}

}  // namespace

int maxLength(const UITextField& self) { return maxLengthKey.value(self, kDefaultMaxLength); }

// The field must already be owned by a `shared_ptr`, since `shared_from_this` throws otherwise.
// Text already in the field is not cut until the next edit.
void setMaxLength(UITextField& self, int length) {
  maxLengthKey.set(self, length);
  auto field = std::static_pointer_cast<UITextField>(self.shared_from_this());
  // The handler is stored with the field, so a strong pointer in it would keep the field alive for
  // good.
  std::weak_ptr<UITextField> weak = field;
  // The platform adds an identical target and selector once, so a second write adds nothing.
  self.addTarget(
      std::weak_ptr<void>(field), kFixSelector,
      [weak](UIControl& sender) {
        auto receiver = weak.lock();
        if (auto* edited = dynamic_cast<UITextField*>(&sender); receiver && edited)
          fixWithTextField(*receiver, *edited);
      },
      UIControlEventEditingChanged);
}

void fixWithTextField(UITextField& self, UITextField& textField) {
  // A negative limit counts as 0 and empties the text; converted to `size_t` directly it would
  // become a huge number and cut nothing. With a limit of 4, "12345" becomes "1234".
  textField.setText(prefix(textField.text(), size_t(std::max(0, maxLength(self)))));
}

bool isValidEmail(const UITextField& self) { return isValidEmail(std::string_view(self.text())); }

// Call it once for each view, as every call on a tablet or phone activates one more constraint. On
// a tablet a reference 800 points wide gives a height of 40.
void applyStandardHeight(UIView& self, UIView& reference) {
  self.setTranslatesAutoresizingMaskIntoConstraints(false);
  switch (UIDevice::current().userInterfaceIdiom()) {
    case UIUserInterfaceIdiom::pad:
      self.heightAnchor().constraintEqualTo(reference.widthAnchor(), /*multiplier=*/0.05, 0)->setActive(true);
      break;
    case UIUserInterfaceIdiom::phone: self.heightAnchor().constraintEqualToConstant(35)->setActive(true); break;
    default: break;
  }
}

void hideKeyBoard(UIViewController& self) {
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  // The view holds the recogniser and the recogniser its handler, so the screen is captured weakly
  // to avoid a cycle. Each call adds another recogniser.
  std::weak_ptr<UIViewController> weak = weakSelf(&self);
  tap->addTarget(std::weak_ptr<void>(weak.lock()), "closeKeyboard", [weak](UIGestureRecognizer&) {
    if (auto screen = weak.lock()) closeKeyboard(*screen);
  });
  tap->setCancelsTouchesInView(false);
  self.view()->addGestureRecognizer(tap);
}

void closeKeyboard(UIViewController& self) { self.view()->endEditing(/*force=*/false); }

void doneButtonAction(UITextView& self) { self.resignFirstResponder(); }

std::shared_ptr<UIView> alertOverlayView() { return alertOverlay()->view; }

void setAlertOverlayView(std::shared_ptr<UIView> view) { alertOverlay()->view = std::move(view); }

void alertControllerDidDisappear(UIAlertController& /*self*/) {
  auto overlay = alertOverlay();
  if (!overlay->view) return;
  // Hidden first, because the slot's pointer is gone after the reset. The view is not taken out of
  // its superview, and a further alert finds the slot empty and changes nothing.
  overlay->view->setHidden(true);
  overlay->view.reset();
}
