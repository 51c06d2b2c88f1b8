/*
 * Keeps the screens as child controllers and the selection as an index into them; the setters
 * change these and showSelected() brings the view in line.
 */
#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

/// Screens side by side, one shown; none is selected until there are screens.
class UITabBarController : public UIViewController {
 public:
  using UIViewController::UIViewController;
  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return children(); }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
  std::shared_ptr<UIViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<UIViewController>& c);
  long selectedIndex() const { return selected_; }
  void setSelectedIndex(long i);
  void loadView() override;

 protected:
  std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const override;

 private:
  void showSelected(const std::shared_ptr<UIViewController>& from);
  // -1 while nothing is selected, which selectedViewController() turns into null.
  long selected_ = -1;
};
