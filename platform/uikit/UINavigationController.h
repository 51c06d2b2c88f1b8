#pragma once

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// A stack of screens, the top one shown under the bar. The shown child gets its appearance
/// callbacks. Pushes and pops change the stack at the call; the views swap with their appearance
/// callbacks at the end of the current main task, the new view laid out before its did-appear
/// (0.3 s later on the clock when animated). Several changes in one task make one transition; a
/// change while one runs ends that one first (its did-calls), and touches are ignored from the
/// change until the did-appear.
///
/// The bar sits below the top of the safe area (the status bar), 44 points high. Under a
/// translucent bar (the default) the screen's view fills the controller's view and its safe area
/// starts below the bar; under an opaque one the view starts below the bar.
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
  void finishTransition();
  /// The bar shows the screens' navigation items, and its back button pops the top screen.
  void syncBarItems();
  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
  // The child whose view is under the bar; it becomes the top at the end of the task.
  std::shared_ptr<UIViewController> shown_;
  bool transitionPosted_ = false;
  bool transitionAnimated_ = false;
  std::function<void()> pendingEnd_;  // the did-calls of the transition under way
  uint64_t transitionGeneration_ = 0;
  std::shared_ptr<void> touchBlock_;
  std::shared_ptr<UIView> backdrop_;  // the bar's colour behind the status bar
};
