#pragma once

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <map>
#include <string>
#include <vector>

/// A stack of screens, the top one shown under the bar. Its top child gets its appearance
/// callbacks. Pushes and pops swap at once (the callbacks' did-half after 0.3 s when animated).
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
  void show(const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to, bool animated);
  void layoutTop();
  /// The bar shows the screens' navigation items, and its back button pops the top screen.
  void syncBarItems();
  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
};
