#pragma once

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <map>
#include <string>
#include <vector>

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
  /// The bar shows the screens' navigation items, and its back button pops the top screen.
  void syncBarItems();
  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
  // The child whose view is under the bar; it becomes the top at the end of the task.
  std::shared_ptr<UIViewController> shown_;
  bool transitionPosted_ = false;
  bool transitionAnimated_ = false;
};
