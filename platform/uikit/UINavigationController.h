#pragma once

#include "platform/uikit/UIViewController.h"

#include <map>
#include <string>
#include <vector>

/// The bar over a navigation controller's screens; a plain view with the bar's settings.
class UINavigationBar : public UIView {
 public:
  using UIView::UIView;
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  std::optional<UIColor> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<UIColor> c) { barTint_ = std::move(c); }
  /// Text attributes of the title, by attribute name.
  std::map<std::string, std::any> titleTextAttributes;
  /// The look every new bar starts with (the platform's appearance proxy), per Environment.
  static std::shared_ptr<UINavigationBar> appearance();
  /// Takes the appearance's settings.
  void applyAppearance();

 private:
  bool translucent_ = true;
  std::optional<UIColor> barTint_;
};

/// A stack of screens, the top one shown under the bar. The shown child gets its appearance
/// callbacks. Pushes and pops change the stack at the call; the views swap with their appearance
/// callbacks at the end of the current main task, the new view laid out before its did-appear
/// (0.3 s later on the clock when animated). Several changes in one task make one transition.
class UINavigationController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  static std::shared_ptr<UINavigationController> make(std::shared_ptr<UIViewController> root);

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return children(); }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
  std::shared_ptr<UIViewController> topViewController() const;
  /// The top controller, or what it presents.
  std::shared_ptr<UIViewController> visibleViewController() const;
  void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
  std::shared_ptr<UIViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<UIViewController>> popToRootViewController(bool animated);
  std::shared_ptr<UINavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

 private:
  void scheduleTransition(bool animated);
  void runTransition();
  void layoutTop();
  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
  // The child whose view is under the bar; it becomes the top at the end of the task.
  std::shared_ptr<UIViewController> shown_;
  bool transitionPosted_ = false;
  bool transitionAnimated_ = false;
};
