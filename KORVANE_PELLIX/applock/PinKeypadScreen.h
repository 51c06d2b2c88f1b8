#pragma once

#include "platform/uikit/UIViewController.h"

#include <array>
#include <memory>
#include <string>

class CircleTextField;
class CustomUIView;
class PasscodeSignButton;
class PinLockoutCountdown;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UILabel_title_form;
class UINavigationBar;
class UINavigationItem;
class UIStackView;
class UIViewSafeArea;

/// What the app PIN keypads share: six circles that only the on-screen keys fill, the prompt
/// above them, the result line below them, the title and the back button, laid out by the
/// interface file "PinKeypad". A digit (the key's label, trimmed) goes into the first empty
/// circle and a seventh is ignored; the sixth queues `pinEntered` on the main queue, so the circle
/// is drawn filled first and a further tap in the same turn finds six full circles. Delete
/// empties the right-most filled circle; the enter key has no action. While shown the screen
/// counts as a security screen (`SecurityToken::isSecurityWillShow`). The entry lives only in the
/// circles. Main thread.
class PinKeypadScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> nav_item_title;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UIBarButtonItem> btn_back;
  std::weak_ptr<UILabel_title_form> lbl_form;
  std::weak_ptr<UILabel> lbl_res;
  std::weak_ptr<CircleTextField> txt_1, txt_2, txt_3, txt_4, txt_5, txt_6;
  std::weak_ptr<PasscodeSignButton> btn_0, btn_1, btn_2, btn_3, btn_4, btn_5, btn_6, btn_7, btn_8, btn_9;
  std::weak_ptr<PasscodeSignButton> btn_enter, btn_del;
  std::weak_ptr<UIStackView> stackAll, stacknumber, stack1, stack2, stack3, stack4;
  std::weak_ptr<CustomUIView> viewArea;
  std::weak_ptr<UIViewSafeArea> viewSafeArea;

  /// The lock-out countdown shown in `lbl_res`; it outlives the screen (`PinLockoutCountdown`).
  std::shared_ptr<PinLockoutCountdown> myTimer;

  void loadView() override;
  /// The prompt in "Roboto-Medium" 15, the circles closed to direct editing, the keys' labels,
  /// icons, actions and sizes, the result style.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Actions.
  void handleRegisterWithSender(UIButton& sender);
  void click_delete(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);

  /// The key's digit into the first empty circle.
  void handleRegister(UIButton& sender);
  void deleteLastDigit();
  /// Empties the six circles.
  void clearEntry();
  /// The six circles joined in order, white space trimmed at both ends.
  std::string enteredPin() const;
  /// Whether the sixth circle holds exactly one character.
  bool isEntryComplete() const;

  /// Sets the navigation title and the prompt (`lbl_form`) to the texts of the keys; an empty
  /// prompt key leaves the file's prompt.
  void showTexts(const std::string& titleKey, const std::string& promptKey);
  /// Shows the text of `key` in `lbl_res`.
  void showResult(const std::string& key);

 protected:
  /// Runs on a later turn of the main queue once the sixth digit is in.
  virtual void pinEntered() {}
  /// The back button: by default the push from the left and the unanimated dismissal.
  virtual void goBack();
  /// Counts a refused entry and shows what it led to, as every PIN screen does: the attempts
  /// left, or the countdown started afresh.
  void recordRefusal();

  std::array<std::shared_ptr<CircleTextField>, 6> circles() const;
};
