#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/OTPSentToast.h"
#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CustomTextField;
class UIReloadButton;

/// Turns the reply that announces a one-time code into the code format the fields apply, and runs
/// the resend countdowns. A countdown's deadline is kept in user defaults under its context, user
/// name and kind, so a screen that opens again (also after a restart) resumes it; the format is
/// kept encrypted in the key store under the context. One shared instance. Main thread.
///
/// Deadlines are the true current date plus the delay, compared with the true current date: a
/// change of the device's time zone moves none of them.
class OTPHandler {
 public:
  static std::shared_ptr<OTPHandler> shared();

  /// "separatorChar" (non-empty, else "-") when "hasSeparator" is true; "" otherwise.
  std::string separator(const std::optional<JSON>& reply) const;
  /// The code-format dictionary of the reply's "otpFormat" and "responseID": "lengLeft",
  /// "lengRight", "leng" (in characters), "isEmptyFormat", "separator" (when one was found) and
  /// "requestID". Without a format "leng" is 9.
  JSON otpFormat(const std::optional<JSON>& reply) const;
  /// "nextOtpDelay" when it is a whole number other than 0; 60 otherwise.
  int64_t nextOtpDelay(const std::optional<JSON>& reply) const;

  /// A countdown of the reply's delay + 2 seconds on `button`, or the stored one resumed.
  void startCountdown(const std::optional<JSON>& reply, identifyTimer context,
                      const std::shared_ptr<UIReloadButton>& button, std::optional<OTPSentToast> toast, bool isExpiry,
                      const std::optional<std::string>& username);
  /// The same with `duration` + 2 seconds (62 without one): how a reopened screen resumes.
  void startCountdownWithDuration(std::optional<int64_t> duration, identifyTimer context,
                                  const std::shared_ptr<UIReloadButton>& button, std::optional<OTPSentToast> toast,
                                  bool isExpiry, const std::optional<std::string>& username);
  /// Copies the reply's format into `fields`, stores it (with the delay) under the context, and
  /// starts the countdown without a user name.
  void applyOTPFormat(std::optional<OTPSentToast> toast, const std::shared_ptr<UIReloadButton>& button,
                      const std::vector<std::shared_ptr<CustomTextField>>& fields, identifyTimer context,
                      const std::optional<JSON>& reply, bool isExpiry);
  /// A deadline at least one whole second ahead is stored for the context (by its raw value).
  bool isCountingDown(int context, bool isExpiry, const std::optional<std::string>& username) const;
  /// Whole seconds left until the stored deadline; 0 when none is stored.
  int64_t getDurationFromStore(identifyTimer context, bool isExpiry, const std::optional<std::string>& username) const;
  /// Removes the deadline, which ends a running countdown at its next tick. An empty user name
  /// removes both the deadline of the user name kept in the key store and the one without a name.
  void clearCountdown(identifyTimer context, bool isExpiry, const std::string& username);

 private:
  void start(int64_t count, identifyTimer context, const std::shared_ptr<UIReloadButton>& button,
             std::optional<OTPSentToast> toast, bool isExpiry, const std::optional<std::string>& username);
};
