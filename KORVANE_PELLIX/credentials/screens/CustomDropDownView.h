#pragma once

#include "platform/uikit/UITableView.h"

/// The table of a drop-down list: after each layout pass it stops translating its autoresizing
/// mask, so the constraints its card gives it hold.
class CustomDropDownView : public UITableView {
 public:
  using UITableView::UITableView;
  void layoutSubviews() override;
};
