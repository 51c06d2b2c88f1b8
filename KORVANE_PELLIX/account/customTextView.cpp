#include "KORVANE_PELLIX/account/customTextView.h"

bool customTextView::canBecomeFirstResponder() const {
  const bool editable = isEditable();
  // The platform asks through a const call; the view's own state changes as the phone's does.
  if (!editable) const_cast<customTextView*>(this)->setEditable(true);
  return editable;
}
