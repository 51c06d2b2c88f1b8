/*
 * Climbs the whole superview chain, because a constraint between two views may be held by any
 * ancestor they share.
 */
#include "KORVANE_PELLIX/credentials/screens/ViewConstraints.h"

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

#include <vector>

void removeAllConstraints(UIView& self) {
  for (auto ancestor = self.superview(); ancestor; ancestor = ancestor->superview()) {
    // Gathered first and removed in one call, so the ancestor's constraints do not change while
    // they are walked.
    std::vector<std::shared_ptr<NSLayoutConstraint>> involving;
    for (const auto& constraint : ancestor->constraints())
      if (constraint->firstItem().get() == &self || constraint->secondItem().get() == &self)
        involving.push_back(constraint);
    ancestor->removeConstraints(involving);
  }
  const auto own = self.constraints();
  self.removeConstraints(own);
}
