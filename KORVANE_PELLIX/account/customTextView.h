#pragma once

#include "platform/uikit/UITextView.h"

/// A text view that, asked whether it can become first responder, answers whether it was
/// editable and makes itself editable.
class customTextView : public UITextView {
 public:
  using UITextView::UITextView;
  bool canBecomeFirstResponder() const override;
};
