#pragma once

#include "KORVANE_PELLIX/applock/AuthenticationPromptScreen.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <optional>
#include <string>
#include <vector>

template <class... Args>
class Completion;
struct ResumeRow;

/// Closes `lockScreen` (the push from the left, no animation) and, once it has gone, presents the
/// login screen with `loginFrom` from the screen below after the push from the right, with the
/// session-timed-out toast on it; nothing more when there is no screen below. Main thread.
void handOverToLogin(UIViewController& lockScreen, const std::string& loginFrom);

/// What the biometric and face lock screens share once the owner has been recognised: the
/// renewal of the session by the refresh token, and its outcome. A new access token resumes the
/// operation of `typeSercurity` by the screen's resumption table; an expired or refused refresh
/// token hands over to the login screen with the same key; another code closes the screen with
/// the service's text on the screen below, and the operation is dropped. No reply, a reply that
/// is no JSON, or JSON without an integer "error", or an accepted one without a token, leave the
/// screen up for a retry. Whenever such a screen closes without resuming, a bearer check below
/// closes with it. With "go_home" the title bar has no back button. Main thread.
class UnlockPromptScreen : public AuthenticationPromptScreen {
 public:
  using AuthenticationPromptScreen::AuthenticationPromptScreen;

  /// Declared beside the key; nothing sets or reads it.
  std::string transactionID;

  void viewDidLoad() override;

  /// The refresh token has expired: the login screen, queued on the main queue.
  virtual void refreshTokenDidExpire();
  /// A renewal reply other than "refreshTokenIsExpired", on the main queue.
  virtual void handleRenewalReply(Data reply);
  /// Queued on the main queue: the push from the left, the close and, once gone, `message` as a
  /// toast on the screen below.
  virtual void closeWithMessage(std::string message);
  /// Closes the screen and resumes the operation of `typeSercurity` on the screen below.
  virtual void resumePendingOperation();

  /// The renewal, without a reachability test and without a spinner.
  void renewSession();
  /// The handler given to the renewal: only the bytes are looked at where it is called.
  Completion<std::optional<Data>> generateAccessTokenCompletion();
  /// Keeps a text "accessToken" of the reply and resumes; without one the screen stays.
  void storeAccessTokenAndResume(const JSON& reply);
  /// The service's text here, then on the screen below once this one closed.
  void showRenewalError(std::string description);
  /// Closes the screen and presents the login screen with `typeSercurity` from the screen below,
  /// with the session-timed-out toast on it.
  void presentLoginForExpiredSession();

 protected:
  /// The table this screen resumes by; the shared one unless a screen differs.
  virtual std::vector<ResumeRow> resumeRows() const;
  /// A new access token was stored, just before the resumption is queued.
  virtual void accessTokenStored() {}
  /// The back button resumes nothing: a bearer check below goes too.
  void goBack() override;
};
