#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class UIButton;
class UILabel;
class UIStackView;

/// A screen of a part of the application that this version does not hold yet, as far as the
/// screens around it need it: its title, what it was opened with, a line saying it is not
/// there yet, and the way back, so that a person who reaches it can leave it. Made with the plain
/// initialiser; the screens that complete it derive from `UIViewController` instead.
class PlaceholderScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void viewDidLoad() override;

  /// The back button's action: the push from the left, then the unanimated dismissal, then
  /// `didGoBack` with the screen that had presented this one. Main thread.
  void goBack();
  void click_back(UIButton& sender);

  std::weak_ptr<UILabel> lbl_title;
  std::weak_ptr<UIButton> btn_back;

 protected:
  /// The localisation key of the title.
  virtual std::string titleKey() const = 0;
  /// Lines shown under the title (what the screen was given), as they stand.
  virtual std::vector<std::string> detailLines() const { return {}; }
  /// After the dismissal; `presenter` may be gone.
  virtual void didGoBack(const std::shared_ptr<UIViewController>& /*presenter*/) {}
  /// The column the screen's rows go in, under the title; a screen adds its own rows there.
  std::shared_ptr<UIStackView> rows;
};
