#pragma once

#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

template <class... Args>
class Completion;

/// The PIN lock screen, put up when the session must be renewed before a parked operation goes
/// on: made with its plain initialiser, `typeSercurity` set, presented over full screen without
/// animation. The owner types the app PIN on its keypad; a right PIN renews the session with the
/// refresh token, and the screen closes and resumes the operation by its key on the screen
/// below. An expired or refused refresh token hands over to the login screen with the same key.
/// The keypad is the shared one, without its back button: the lock closes only by its outcome.
class PinSercurity : public PinKeypadScreen {
 public:
  using PinKeypadScreen::PinKeypadScreen;

  /// Declared, never set or read.
  std::string transactionID;
  /// The key of the parked operation, set by the presenter; passed on unchanged.
  std::string typeSercurity;
  /// The store's lock-out counters as the screen last read them.
  int64_t failedTime = 0;
  int64_t failedTimeEqualTo4 = 0;

  void init() override;
  void viewDidLoad() override;

  /// Judges the six digits with the lock-out: no PIN stored does nothing, a refusal and a right
  /// PIN are handled on the main queue.
  virtual void verifyEnteredPin();
  /// Renews the session; the circles keep their digits.
  virtual void handleCorrectPin();
  /// Empties the circles and counts the failure: the attempts left, or the countdown afresh.
  virtual void handleWrongPin();
  /// The refresh token has expired: the login screen, queued on the main queue.
  virtual void refreshTokenDidExpire();
  /// A renewal reply other than "refreshTokenIsExpired", on the main queue. A reply that is no
  /// JSON, or whose "error" is no integer, changes nothing: the owner may enter the PIN again.
  virtual void handleRenewalReply(Data reply);
  /// Queued on the main queue: closes the screen with the back push and, once it is gone,
  /// toasts `message` on the screen below.
  virtual void closeWithMessage(std::string message);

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

 protected:
  void pinEntered() override { verifyEnteredPin(); }
};
