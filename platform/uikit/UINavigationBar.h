#pragma once

#include "platform/uikit/UIView.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIButton;
class UILabel;
class UINavigationItem;

/// The bar over a stack of screens: it shows its top item's title (or title view), the items' left
/// and right bar button items, and a back button titled after the item below when there is one. A
/// navigation controller keeps the items in step with its screens and pops a screen on back.
class UINavigationBar : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;

  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  std::optional<UIColor> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<UIColor> c);
  /// Text attributes of the title, by attribute name (font, foregroundColor).
  const std::map<std::string, std::any>& titleTextAttributes() const { return titleTextAttributes_; }
  void setTitleTextAttributes(std::map<std::string, std::any> attributes);
  /// The look every new bar starts with (the platform's appearance proxy), per Environment.
  static std::shared_ptr<UINavigationBar> appearance();
  /// Takes the appearance's settings.
  void applyAppearance();

  // Items, bottom first.
  const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
  void pushItem(std::shared_ptr<UINavigationItem> item, bool animated = false);
  /// Nothing when only one item is left.
  std::shared_ptr<UINavigationItem> popItem(bool animated = false);
  std::shared_ptr<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<UINavigationItem> backItem() const { return items_.size() < 2 ? nullptr : items_[items_.size() - 2]; }
  /// What the back button does; without one it pops the top item.
  void setBackAction(std::function<void(UINavigationBar&)> action) { backAction_ = std::move(action); }
  /// The back button while it shows (for tests: its title is the item below's).
  std::shared_ptr<UIButton> backButton() const;

  /// Shows the top item again after one of its settings changed.
  void itemsDidChange();
  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override;

 private:
  void rebuild();
  void goBack();
  bool translucent_ = true;
  std::optional<UIColor> barTint_;
  std::map<std::string, std::any> titleTextAttributes_;
  std::vector<std::shared_ptr<UINavigationItem>> items_;
  std::function<void(UINavigationBar&)> backAction_;
  std::shared_ptr<UIButton> back_;
  std::shared_ptr<UILabel> title_;
  std::shared_ptr<UIView> titleView_;  // the one shown: the item's own or `title_`
  std::vector<std::shared_ptr<UIView>> left_, right_;
};
