#pragma once

#include "KORVANE_PELLIX/applock/AuthenticationPromptScreen.h"

#include <memory>
#include <optional>

class LAContext;
struct NSError;

/// The biometric sign-off of one protected operation: the prompt comes up by itself, and only a
/// successful match runs the operation named by `typeSercurity` (`SignOffOperations.h`), at most
/// once, with the spinner shown meanwhile. A failed match leaves the screen up for a retry; a
/// cancel closes it; biometrics locked out, not enrolled or not available close it with their
/// toast on the presenter. It keeps no lock-out of its own and never talks to the service. Made
/// with its plain initialiser; the presenter sets `typeSercurity` (and `typeNotifi`) and presents
/// it over full screen. Main thread.
class TouchConfirm : public AuthenticationPromptScreen {
 public:
  using AuthenticationPromptScreen::AuthenticationPromptScreen;

  /// The texts and picture, then the prompt queued.
  void viewDidLoad() override;
  /// The prompt of a screen that goes ends unanswered, and its spinner goes with it.
  void viewWillDisappear(bool animated) override;

  void touchID_click(UIButton& sender);

  /// A new context asked for biometrics: the prompt, or the reason it cannot come.
  void startBiometricCheck();
  /// The platform's refusal, as every biometric screen handles it.
  void handleBiometricError(const NSError& error);
  /// Logs the purpose, then runs its operation once; an unknown purpose runs nothing.
  void securityString();

  /// A prompt was asked for and its answer has not reached the screen yet.
  bool isPrompting() const { return context_ != nullptr; }

 protected:
  Look look() const override;
  void retry() override { startBiometricCheck(); }

 private:
  void promptAnswered(const std::weak_ptr<LAContext>& asked, bool success, std::optional<NSError> error);

  std::shared_ptr<LAContext> context_;
  bool operationRun_ = false;
};
