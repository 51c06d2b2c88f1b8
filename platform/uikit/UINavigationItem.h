#pragma once

#include "platform/uikit/UIBarButtonItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UINavigationBar;

/// What a navigation bar shows for one screen. A change shows at once on the bar that holds it.
class UINavigationItem {
 public:
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> t);
  std::shared_ptr<UIView> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
  const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
  std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
  /// First is outermost (at the right edge).
  const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
  /// What the back button shows while this item is the one below the top.
  std::shared_ptr<UIBarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
  const std::optional<std::string>& backButtonTitle() const { return backTitle_; }
  void setBackButtonTitle(std::optional<std::string> t);
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool h);
  /// Whether left items show beside the back button rather than instead of it.
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool s);

 private:
  friend class UINavigationBar;
  void changed();
  std::optional<std::string> title_;
  std::shared_ptr<UIView> titleView_;
  std::vector<std::shared_ptr<UIBarButtonItem>> left_, right_;
  std::shared_ptr<UIBarButtonItem> back_;
  std::optional<std::string> backTitle_;
  bool hidesBack_ = false;
  bool supplementBack_ = false;
  std::weak_ptr<UINavigationBar> bar_;
};
