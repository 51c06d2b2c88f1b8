/*
 * Adds a view to a stack and ties its side edges to it.
 */
#include "KORVANE_PELLIX/registration/entry/StackViewFullWidth.h"

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIStackView.h"

void addArrangedSubviewFullWidth(UIStackView& self, const std::shared_ptr<UIView>& view) {
  // Goes first: activating the constraints needs a common ancestor.
  self.addArrangedSubview(view);
  NSLayoutConstraint::activate({view->leadingAnchor().constraintEqualTo(self.leadingAnchor()),
                                view->trailingAnchor().constraintEqualTo(self.trailingAnchor())});
}
