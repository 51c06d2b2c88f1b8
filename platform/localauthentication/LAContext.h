#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DispatchQueue;

inline constexpr const char* LAErrorDomain = "com.apple.LocalAuthentication";

enum class LAPolicy { deviceOwnerAuthenticationWithBiometrics = 1, deviceOwnerAuthentication = 2 };

enum class LABiometryType { none = 0, touchID = 1, faceID = 2 };

/// The codes of LAErrorDomain errors.
enum class LAError : int64_t {
  authenticationFailed = -1,
  userCancel = -2,
  userFallback = -3,
  systemCancel = -4,
  passcodeNotSet = -5,
  biometryNotAvailable = -6,
  biometryNotEnrolled = -7,
  biometryLockout = -8,
  appCancel = -9,
  invalidContext = -10,
};

/// An LAErrorDomain error with the code's own text.
NSError makeLAError(LAError code);
/// The LAError code of `error`, nothing for another domain or an unknown code.
std::optional<LAError> laErrorCode(const NSError& error);

/// The device's biometric hardware and what the person will do at the next prompts. Tests set the
/// state and queue outcomes; every evaluation is recorded. It is the device's, so it lasts across
/// `Environment::restartProcess()` (enrolment, availability, lock-out, queued outcomes); only the
/// scene hooks, which reach into the process, are dropped then.
///
/// Lock-out follows the device: each scripted authenticationFailed of a biometric evaluation is
/// one failed match, a successful match clears the count, and the fifth failed match in a row
/// locks biometrics out (that evaluation replies biometryLockout). A successful evaluation of
/// `deviceOwnerAuthentication` (the passcode) lifts the lock-out.
class LocalAuthenticationStandIn {
 public:
  /// Failed matches in a row that lock biometrics out.
  static constexpr int failedMatchesBeforeLockout = 5;

  struct State {
    bool biometryAvailable = true;
    bool biometryEnrolled = true;
    bool lockedOut = false;
    LABiometryType biometryType = LABiometryType::faceID;
  };
  /// What the person does at one prompt: succeed (no error) or fail with `error`, after `delay`
  /// seconds on the clock.
  struct Outcome {
    std::optional<LAError> error;
    TimeInterval delay = 0;
  };
  struct Evaluation {
    LAPolicy policy;
    std::string localizedReason;
    std::optional<std::string> localizedFallbackTitle;
  };

  /// Asks the person at a prompt with no queued outcome: runs on main, and `answer` (any
  /// thread, once) gives what they did. The program shows a choice; without a handler such a
  /// prompt fails with userCancel.
  using PromptHandler = std::function<void(const Evaluation& evaluation, std::function<void(Outcome)> answer)>;

  static std::shared_ptr<LocalAuthenticationStandIn> shared();

  State state() const;
  void setState(State state);
  /// Queued outcomes are used first-in-first-out; with none queued a prompt goes to the prompt
  /// handler, and fails with userCancel when there is none.
  void enqueue(Outcome outcome);
  /// `nullptr` takes it away; a restart of the process does too, as its choice is shown by the
  /// process.
  void setPromptHandler(PromptHandler handler);
  std::vector<Evaluation> evaluations() const;
  /// Around each prompt the system sheet covers the app: `willPresent` runs on main before the
  /// prompt, `didDismiss` on main just before the reply is sent. Either may be empty.
  void setSceneHooks(std::function<void()> willPresent, std::function<void()> didDismiss);
  /// Failed matches since the last success or lock-out.
  int failedMatches() const;

  /// Called by the Environment at a restart: the scene hooks and the prompt handler belonged to
  /// the old process.
  void processRestarted();

 private:
  friend class LAContext;
  /// The queued outcome, or nothing when the prompt handler is to ask (`handler` gets it).
  std::optional<Outcome> takeOutcome(const Evaluation& evaluation, PromptHandler* handler);
  /// The person's answer reached the device: counts failed matches, locks out, lifts the lock.
  /// Gives the error the evaluation replies with.
  std::optional<LAError> settle(LAPolicy policy, std::optional<LAError> error);

  mutable std::mutex mutex_;  // guards everything below
  State state_;
  int failedMatches_ = 0;
  std::deque<Outcome> outcomes_;
  std::vector<Evaluation> evaluations_;
  std::function<void()> willPresent_;
  std::function<void()> didDismiss_;
  PromptHandler promptHandler_;
};

/// One authentication context: the app makes a new one per check.
class LAContext : public std::enable_shared_from_this<LAContext> {
 public:
  static std::shared_ptr<LAContext> make();

  /// Whether `policy` can be evaluated now; on false `error` (when given) gets the reason:
  /// biometryNotAvailable, biometryNotEnrolled, biometryLockout or passcodeNotSet.
  bool canEvaluatePolicy(LAPolicy policy, std::optional<NSError>* error);

  /// Shows the prompt and replies exactly once, on a private background queue, with success or an
  /// LAErrorDomain error. A context already invalidated replies invalidContext.
  void evaluatePolicy(LAPolicy policy, std::string localizedReason,
                      std::function<void(bool, std::optional<NSError>)> reply);

  /// Ends every pending prompt (each replies appCancel, once) and refuses later evaluations.
  void invalidate();

  /// Set by `canEvaluatePolicy`; none before it is asked.
  LABiometryType biometryType() const { return biometryType_; }
  const std::optional<std::string>& localizedFallbackTitle() const { return fallbackTitle_; }
  void setLocalizedFallbackTitle(std::optional<std::string> title) { fallbackTitle_ = std::move(title); }

 private:
  LAContext() = default;

  LABiometryType biometryType_ = LABiometryType::none;
  std::optional<std::string> fallbackTitle_;
  std::shared_ptr<DispatchQueue> replyQueue_;
  struct Pending;
  std::vector<std::shared_ptr<Pending>> pending_;  // prompts shown; the replied ones are skipped
  bool invalidated_ = false;
};
