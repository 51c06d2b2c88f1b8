#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CircleTextField;
class CustomUIView;
class PasscodeSignButton;
class PinLockoutCountdown;
class UIButton;
class UILabel;
class UILabel_title_form;
class UINavigationBar;
class UINavigationItem;
class UIStackView;
template <class... Args>
class Completion;

/// The PIN lock screen, put up when the session must be renewed before a parked operation goes
/// on: made with its plain initialiser, `typeSercurity` set, presented over full screen without
/// animation. The owner types the app PIN on its keypad; a right PIN renews the session with the
/// refresh token, and the screen closes and resumes the operation by its key on the screen
/// below. An expired or refused refresh token hands over to the login screen with the same key.
class PinSercurity : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> nav_item_title;
  std::weak_ptr<PasscodeSignButton> btn_1, btn_2, btn_3, btn_4, btn_5, btn_6, btn_7, btn_8, btn_9;
  std::weak_ptr<PasscodeSignButton> btn_enter, btn_0, btn_del;
  std::weak_ptr<UILabel> lbl_res;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UIStackView> stackAll;
  std::weak_ptr<UILabel_title_form> lbl_form;
  std::weak_ptr<CustomUIView> viewArea;
  std::weak_ptr<UIStackView> stacknumber;
  std::weak_ptr<CircleTextField> txt_1, txt_2, txt_3, txt_4, txt_5, txt_6;
  std::weak_ptr<UIStackView> stack1, stack2, stack3, stack4;

  /// Declared, never set or read.
  std::string transactionID;
  /// The key of the parked operation, set by the presenter; passed on unchanged.
  std::string typeSercurity;
  /// The lock-out countdown, which outlives the screen until the lock ends.
  std::shared_ptr<PinLockoutCountdown> myTimer;
  /// The store's lock-out counters as the screen last read them.
  int64_t failedTime = 0;
  int64_t failedTimeEqualTo4 = 0;

  void init() override;
  /// The interface file named after the class; a missing one is logged.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  /// A digit key: its label's digit into the first empty circle (none when all six hold one);
  /// the sixth queues the check on the main queue, so the circle is drawn filled first.
  virtual void handleRegister(UIButton& sender);
  /// Empties the right-most circle that holds a digit; at any time, also during a lock.
  virtual void deleteLastDigit();
  /// Judges the six digits with the lock-out: no PIN stored does nothing, a refusal and a right
  /// PIN are handled on the main queue.
  virtual void verifyEnteredPin();
  /// Renews the session; the circles keep their digits.
  virtual void handleCorrectPin();
  /// Empties the circles and counts the failure: the attempts left, or the countdown afresh.
  virtual void handleWrongPin();
  /// One tick of the countdown.
  virtual void refreshLockCountdown();
  /// The countdown afresh, one tick a second.
  virtual void lockoutNow();
  virtual void clearEntry();
  /// The refresh token has expired: the login screen, queued on the main queue.
  virtual void refreshTokenDidExpire();
  /// A renewal reply other than "refreshTokenIsExpired", on the main queue. A reply that is no
  /// JSON, or whose "error" is no integer, changes nothing: the owner may enter the PIN again.
  virtual void handleRenewalReply(Data reply);
  /// Queued on the main queue: closes the screen with the back push and, once it is gone,
  /// toasts `message` on the screen below.
  virtual void closeWithMessage(std::string message);

  /// The delete key's action.
  void click_delete(UIButton& sender);
  /// With the network, the renewal of the session by the refresh token; without it the screen
  /// closes and nothing is renewed or resumed.
  void renewSessionAfterUnlock();
  /// The handler given to the renewal: the reply bytes, on any thread (at once on the caller's
  /// for an expired refresh token), or nothing after a transport failure, which changes nothing.
  Completion<std::optional<Data>> generateAccessTokenCompletion();
  /// Keeps the reply's "accessToken" and resumes; without one the screen stays.
  void storeAccessTokenAndResume(const JSON& reply);
  /// Logs "Pin security did close with handle " + the key, then closes the screen and resumes
  /// the operation of `typeSercurity` on the screen below, by the resumption table.
  void resumePendingOperation();
  /// The service's own text here, then on the screen below once this one closed; the operation
  /// is dropped.
  void showRenewalError(std::string description);
  /// Closes the screen and presents the login screen with `typeSercurity` from the screen below,
  /// with the session-timed-out toast on it.
  void presentLoginForExpiredSession();

 private:
  std::shared_ptr<CircleTextField> circle(int index) const;
  std::string enteredPin() const;
};
