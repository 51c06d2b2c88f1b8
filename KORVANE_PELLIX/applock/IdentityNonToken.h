#pragma once

#include "KORVANE_PELLIX/applock/AuthenticationPromptScreen.h"

/// The face sign-off of opening the inbox ("inbox") or the settings ("setting") when the lock
/// type is the face check: each appearance and the retry button start a face check of the owner,
/// without renewing the session, and the face screen hands a successful one back through
/// `runSignedOffOperation`. Made with its plain initialiser and presented over full screen by
/// `presentIdentityLock`. Main thread.
class IdentityNonToken : public AuthenticationPromptScreen {
 public:
  using AuthenticationPromptScreen::AuthenticationPromptScreen;

  /// Starts the face check as well.
  void viewDidAppear(bool animated) override;

  void tapRetry(UIButton& sender);

  /// After a successful face check, with this screen still shown: "inbox" closes it with the
  /// push from the left and opens the inbox of the home screen below; "setting" closes it and
  /// the screen below presents the settings; any other purpose runs nothing and the screen stays.
  /// At most once.
  void runSignedOffOperation();

 protected:
  Look look() const override;
  void retry() override;

 private:
  bool operationRun_ = false;
};
