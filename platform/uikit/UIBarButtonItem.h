#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class UIBarButtonItemStyle { plain, done };

/// An item of a navigation bar or toolbar: a title or image with an action, or a custom view.
class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
 public:
  using Action = std::function<void(UIBarButtonItem& sender)>;
  static std::shared_ptr<UIBarButtonItem> make(std::optional<std::string> title, UIBarButtonItemStyle style,
                                               Action action = {}) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
  }
  static std::shared_ptr<UIBarButtonItem> makeWithCustomView(std::shared_ptr<UIView> view) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView_ = std::move(view);
    return item;
  }
  const std::optional<std::string>& title() const { return title_; }
  /// Also on the button already showing the item, as the platform's bar follows its items.
  void setTitle(std::optional<std::string> t);
  UIBarButtonItemStyle style() const { return style_; }
  void setStyle(UIBarButtonItemStyle s) { style_ = s; }
  std::shared_ptr<UIImage> image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> i);
  std::shared_ptr<UIView> customView() const { return customView_; }
  void setCustomView(std::shared_ptr<UIView> v) { customView_ = std::move(v); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  void setAction(Action a) { action_ = std::move(a); }
  /// What a tap on the item does: its action, when enabled.
  void sendAction() {
    if (enabled_ && action_) action_(*this);
  }
  /// What shows the item on screen: its custom view, or a button made on first use whose tap
  /// sends the item's action.
  std::shared_ptr<UIView> view();
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

 private:
  std::optional<std::string> title_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
  std::shared_ptr<UIImage> image_;
  std::shared_ptr<UIView> customView_;
  Action action_;
  std::shared_ptr<UIView> button_;
  bool enabled_ = true;
  int tag_ = 0;
};
