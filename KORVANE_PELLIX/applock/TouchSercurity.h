#pragma once

#include "KORVANE_PELLIX/applock/UnlockPromptScreen.h"

#include <optional>

struct NSError;

/// The biometric lock screen, put up when the session must be renewed before a parked operation
/// goes on: made with its plain initialiser, `typeSercurity` set, presented over full screen. The
/// platform's prompt comes up by itself, a new context for each check; a match renews the session
/// and resumes the operation. Cancel closes silently; locked out, not enrolled and not available
/// close with their toast; a failed match or the fallback leave the screen with its retry
/// button. There is no way to the PIN from here. While shown, the bearer check waits
/// (`isProcessingBiometrics`); over one, "check_access_token" fetches its pending list again.
class TouchSercurity : public UnlockPromptScreen {
 public:
  using UnlockPromptScreen::UnlockPromptScreen;

  /// The texts and the picture, then the prompt queued.
  void viewDidLoad() override;

  void retryClicked(UIButton& sender);

  /// The platform's refusal, by the shared mapping of biometric errors.
  virtual void handleBiometricError(const NSError& error);
  /// A new context asked for biometrics: the prompt, or the reason it cannot come.
  virtual void startBiometricCheck();
  /// After a match: the renewal.
  void renewSessionAfterUnlock();

 protected:
  Look look() const override;
  void retry() override { startBiometricCheck(); }
  std::vector<ResumeRow> resumeRows() const override;
};
