#pragma once

#include "platform/uikit/UIControl.h"

#include <memory>

class UIScrollView;

/// The pull-to-refresh spinner of a scroll view. `pull` is a person's pull: it starts refreshing
/// and sends valueChanged; the screen calls `endRefreshing` when done.
class UIRefreshControl : public UIControl {
 public:
  using UIControl::UIControl;
  bool isRefreshing() const { return refreshing_; }
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  void pull() {
    if (refreshing_ || !isEnabled()) return;
    auto keep = selfView();
    refreshing_ = true;
    sendActions(UIControlEventValueChanged);
  }

 private:
  bool refreshing_ = false;
};
