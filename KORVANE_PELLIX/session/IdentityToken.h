#pragma once

#include "KORVANE_PELLIX/applock/UnlockPromptScreen.h"

/// The face lock screen, put up when the session must be renewed before a parked operation goes
/// on (`presentIdentityLock` with a token): made with its plain initialiser, `typeSercurity` set.
/// Each time it has appeared, and on every retry, it starts a face check of the owner; the face
/// screen hands a success back through `renewSessionAfterFaceCheck`, which renews the session and
/// resumes the operation. The screen turns transparent only once a new token is stored, so it
/// never stays up unseen. A failed or abandoned face check leaves it up.
class IdentityToken : public UnlockPromptScreen {
 public:
  using UnlockPromptScreen::UnlockPromptScreen;

  /// Declared beside the key; nothing sets or reads it.
  std::string typeNotifi;

  /// "Security did begin", then the face check.
  void viewDidAppear(bool animated) override;

  void tapRetry(UIButton& sender);

  /// The face screen's hand-back after a successful check: the renewal, on the main queue.
  virtual void renewSessionAfterFaceCheck();

 protected:
  Look look() const override;
  void retry() override;
  std::vector<ResumeRow> resumeRows() const override;
  void accessTokenStored() override;
};
