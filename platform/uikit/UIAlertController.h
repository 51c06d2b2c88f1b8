#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertAction;

enum class UIAlertControllerStyle { actionSheet, alert };
enum class UIAlertActionStyle { default_, cancel, destructive };

/// One button of an alert.
class UIAlertAction {
 public:
  using Handler = std::function<void(UIAlertAction&)>;
  static std::shared_ptr<UIAlertAction> make(std::optional<std::string> title, UIAlertActionStyle style,
                                             Handler handler = {}) {
    auto a = std::make_shared<UIAlertAction>();
    a->title_ = std::move(title);
    a->style_ = style;
    a->handler_ = std::move(handler);
    return a;
  }
  const std::optional<std::string>& title() const { return title_; }
  UIAlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  const Handler& handler() const { return handler_; }

 private:
  std::optional<std::string> title_;
  UIAlertActionStyle style_ = UIAlertActionStyle::default_;
  Handler handler_;
  bool enabled_ = true;
};

/// A title, a message and actions, presented like any controller (over its presenter, which
/// stays). A tapped action starts the dismissal; its handler runs once the alert is gone, so the
/// handler may present from the presenter.
class UIAlertController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  static std::shared_ptr<UIAlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                                 UIAlertControllerStyle style);
  void init() override;
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> m);
  UIAlertControllerStyle preferredStyle() const { return style_; }
  void setTitle(std::optional<std::string> title) override;
  const std::optional<NSAttributedString>& attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(std::optional<NSAttributedString> t);
  const std::optional<NSAttributedString>& attributedMessage() const { return attributedMessage_; }
  void setAttributedMessage(std::optional<NSAttributedString> m);
  void addAction(std::shared_ptr<UIAlertAction> action);
  const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
  std::shared_ptr<UIAlertAction> preferredAction() const { return preferred_; }
  void setPreferredAction(std::shared_ptr<UIAlertAction> a) { preferred_ = std::move(a); }
  /// Where a pad's action sheet points.
  std::shared_ptr<UIView> sourceView() const { return sourceView_.lock(); }
  void setSourceView(std::weak_ptr<UIView> v) { sourceView_ = std::move(v); }

  /// What a tap on the action's button does; false for a disabled or foreign action.
  bool tapAction(const std::shared_ptr<UIAlertAction>& action);
  bool tapAction(const std::string& title);

  void loadView() override;
  void viewDidDisappear(bool animated) override;

  /// What the application adds to every alert's did-disappear, run after the platform's own
  /// handling (on the phone, an extension that overrides it). One per process state; replacing
  /// it drops the earlier one, and an empty one adds nothing.
  static void setDidDisappearExtension(std::function<void(UIAlertController&, bool animated)> extension);

 private:
  void rebuild();
  std::optional<std::string> message_;
  std::optional<NSAttributedString> attributedTitle_, attributedMessage_;
  UIAlertControllerStyle style_ = UIAlertControllerStyle::alert;
  std::vector<std::shared_ptr<UIAlertAction>> actions_;
  std::shared_ptr<UIAlertAction> preferred_;
  std::weak_ptr<UIView> sourceView_;
  bool dismissing_ = false;
};
