#include "platform/localauthentication/LAContext.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

#include <atomic>

namespace {

const char* descriptionOf(LAError code) {
  switch (code) {
    case LAError::authenticationFailed:
      return "Authentication was not successful because the user failed to provide valid credentials.";
    case LAError::userCancel: return "Authentication was canceled by the user.";
    case LAError::userFallback: return "Fallback authentication mechanism selected.";
    case LAError::systemCancel: return "Authentication was canceled by the system.";
    case LAError::passcodeNotSet: return "Passcode not set.";
    case LAError::biometryNotAvailable: return "Biometry is not available.";
    case LAError::biometryNotEnrolled: return "No identities are enrolled.";
    case LAError::biometryLockout: return "Biometry is locked out.";
    case LAError::appCancel: return "Authentication was canceled by application.";
    case LAError::invalidContext: return "The context was invalidated.";
  }
  return "";
}

}  // namespace

NSError makeLAError(LAError code) {
  return NSError::make(LAErrorDomain, static_cast<int64_t>(code), descriptionOf(code));
}

std::optional<LAError> laErrorCode(const NSError& error) {
  if (error.domain != LAErrorDomain) return std::nullopt;
  // The codes run without gaps from -1 to -10, so a range test is enough before the cast; 0 and
  // -11 give nothing. A new code has to widen the range.
  if (error.code > -1 || error.code < -10) return std::nullopt;
  return static_cast<LAError>(error.code);
}

std::shared_ptr<LocalAuthenticationStandIn> LocalAuthenticationStandIn::shared() {
  return Environment::current().deviceShared<LocalAuthenticationStandIn>(
      [] { return std::make_shared<LocalAuthenticationStandIn>(); });
}

LocalAuthenticationStandIn::State LocalAuthenticationStandIn::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Replaces the whole struct, lockedOut included, but leaves the failed-match count alone: after
// three failures and a setState, two more still lock.
void LocalAuthenticationStandIn::setState(State state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

void LocalAuthenticationStandIn::enqueue(Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcomes_.push_back(outcome);
}

std::vector<LocalAuthenticationStandIn::Evaluation> LocalAuthenticationStandIn::evaluations() const {
  std::lock_guard lock(mutex_);
  return evaluations_;
}

void LocalAuthenticationStandIn::setSceneHooks(std::function<void()> willPresent, std::function<void()> didDismiss) {
  std::lock_guard lock(mutex_);
  willPresent_ = std::move(willPresent);
  didDismiss_ = std::move(didDismiss);
}

int LocalAuthenticationStandIn::failedMatches() const {
  std::lock_guard lock(mutex_);
  return failedMatches_;
}

void LocalAuthenticationStandIn::processRestarted() {
  std::function<void()> willPresent, didDismiss;  // let go outside the lock
  PromptHandler prompt;
  std::lock_guard lock(mutex_);
  willPresent = std::move(willPresent_);
  didDismiss = std::move(didDismiss_);
  prompt = std::move(promptHandler_);
  // A moved-from std::function has an unspecified value, so each one is emptied explicitly.
  willPresent_ = nullptr;
  didDismiss_ = nullptr;
  promptHandler_ = nullptr;
}

std::optional<LAError> LocalAuthenticationStandIn::settle(LAPolicy policy, std::optional<LAError> error) {
  std::lock_guard lock(mutex_);
  // The passcode path never counts failures; its success clears both the lock and the count.
  if (policy == LAPolicy::deviceOwnerAuthentication) {
    if (!error) {
      state_.lockedOut = false;
      failedMatches_ = 0;
    }
    return error;
  }
  // Only authenticationFailed raises the count; a cancel or fallback leaves it as it was. Failures
  // one to four are returned unchanged, the fifth sets the lock, returns biometryLockout and
  // restarts the count at zero.
  if (!error) {
    failedMatches_ = 0;
  } else if (*error == LAError::authenticationFailed && ++failedMatches_ >= failedMatchesBeforeLockout) {
    state_.lockedOut = true;
    failedMatches_ = 0;
    return LAError::biometryLockout;
  }
  return error;
}

void LocalAuthenticationStandIn::setPromptHandler(PromptHandler handler) {
  PromptHandler old;  // let go outside the lock
  std::lock_guard lock(mutex_);
  old = std::move(promptHandler_);
  promptHandler_ = std::move(handler);
}

std::optional<LocalAuthenticationStandIn::Outcome> LocalAuthenticationStandIn::takeOutcome(const Evaluation& evaluation,
                                                                                           PromptHandler* handler) {
  // Recording and choosing share one lock hold, so concurrent evaluations take outcomes in the
  // order they are recorded. `handler` is written only when nothing is returned.
  std::lock_guard lock(mutex_);
  evaluations_.push_back(evaluation);
  if (outcomes_.empty()) {
    if (promptHandler_) {
      *handler = promptHandler_;
      return std::nullopt;
    }
    return Outcome{LAError::userCancel, 0};
  }
  auto outcome = outcomes_.front();
  outcomes_.pop_front();
  return outcome;
}

// One evaluation's reply, shared by the context's list and the blocks waiting on main. Whoever
// calls send first decides the result.
struct LAContext::Pending : std::enable_shared_from_this<LAContext::Pending> {
  std::atomic<bool> replied{false};
  std::function<void(bool, std::optional<NSError>)> reply;
  std::shared_ptr<DispatchQueue> queue;
  std::function<void()> didDismiss;

  /// Replies on the context's queue, the first time only. An answered prompt lets go of the
  /// scene hook it held, even while its context (or a kept answer) lives on.
  void send(std::optional<LAError> error) {
    // The exchange tests and claims in one step, so two threads arriving together still give one
    // reply.
    if (replied.exchange(true)) return;
    didDismiss = nullptr;
    // The block holds the Pending, so the reply still arrives when the context is gone by then.
    queue->async([self = this->shared_from_this(), error] {
      // Let go of the block once it ran, as the system does: a reply that holds its context
      // would otherwise keep it, and itself, alive for ever.
      auto reply = std::move(self->reply);
      self->reply = nullptr;
      if (error)
        reply(false, makeLAError(*error));
      else
        reply(true, std::nullopt);
    });
  }
};

std::shared_ptr<LAContext> LAContext::make() {
  auto context = std::shared_ptr<LAContext>(new LAContext());
  context->replyQueue_ = DispatchQueue::make("com.apple.LocalAuthentication.reply");
  return context;
}

bool LAContext::canEvaluatePolicy(LAPolicy policy, std::optional<NSError>* error) {
  auto state = LocalAuthenticationStandIn::shared()->state();
  bool passcode = Environment::current().device().passcodeSet;
  // Set before any refusal, so a device with nobody enrolled still reports its kind of biometry.
  biometryType_ = state.biometryAvailable ? state.biometryType : LABiometryType::none;
  std::optional<LAError> refusal;
  // The first matching reason wins: with neither biometry nor passcode, a biometric policy gives
  // biometryNotAvailable. The passcode policy ignores the lock-out, which leaves it usable for
  // lifting one.
  if (policy == LAPolicy::deviceOwnerAuthentication) {
    if (!passcode) refusal = LAError::passcodeNotSet;
  } else if (!state.biometryAvailable) {
    refusal = LAError::biometryNotAvailable;
  } else if (!passcode) {
    // Without a passcode the device keeps biometrics switched off.
    refusal = LAError::passcodeNotSet;
  } else if (!state.biometryEnrolled) {
    refusal = LAError::biometryNotEnrolled;
  } else if (state.lockedOut) {
    refusal = LAError::biometryLockout;
  }
  // Written on success too, so an error from an earlier call does not linger.
  if (error) *error = refusal ? std::optional<NSError>(makeLAError(*refusal)) : std::nullopt;
  return !refusal;
}

void LAContext::evaluatePolicy(LAPolicy policy, std::string localizedReason,
                               std::function<void(bool, std::optional<NSError>)> reply) {
  // Refusals also go through a Pending, so the caller gets them on the reply queue like any other
  // answer.
  auto pending = std::make_shared<Pending>();
  pending->reply = std::move(reply);
  pending->queue = replyQueue_;
  if (invalidated_) return pending->send(LAError::invalidContext);
  std::optional<NSError> refusal;
  // A refused evaluation is not recorded, uses up no outcome and runs no hooks. send takes an
  // empty code for success, so each refusal must map back to a code, as those made by makeLAError
  // from the listed codes do.
  if (!canEvaluatePolicy(policy, &refusal)) return pending->send(laErrorCode(*refusal));

  auto standIn = LocalAuthenticationStandIn::shared();
  LocalAuthenticationStandIn::Evaluation evaluation{policy, localizedReason, fallbackTitle_};
  LocalAuthenticationStandIn::PromptHandler ask;
  auto outcome = standIn->takeOutcome(evaluation, &ask);
  // Answered prompts are cleared out here, at the next evaluation, which keeps the list from
  // growing on a reused context.
  std::erase_if(pending_, [](const auto& shown) { return shown->replied.load(); });
  pending_.push_back(pending);
  std::function<void()> willPresent;
  {
    std::lock_guard lock(standIn->mutex_);
    willPresent = standIn->willPresent_;
    pending->didDismiss = standIn->didDismiss_;
  }
  if (willPresent) DispatchQueue::main().async(willPresent);
  auto answer = [standIn, policy, pending](LocalAuthenticationStandIn::Outcome given) {
    DispatchQueue::main().asyncAfter(given.delay, [standIn, policy, given, pending] {
      // Checked before the hook and settle: if a failure is due after 2 seconds and invalidate
      // comes after 1, the reply is appCancel and no failed match is counted.
      if (pending->replied.load()) return;
      if (pending->didDismiss) pending->didDismiss();
      pending->send(standIn->settle(policy, given.error));
    });
  };
  if (outcome) return answer(*outcome);
  // The person answers when they choose; an invalidated context has replied by then.
  DispatchQueue::main().async([ask = std::move(ask), evaluation = std::move(evaluation), answer] {
    // Shared by all copies of the answer function. Without it, a second answer with a shorter
    // delay could overtake the first.
    auto once = std::make_shared<std::atomic<bool>>(false);
    ask(evaluation, [once, answer](LocalAuthenticationStandIn::Outcome given) {
      if (!once->exchange(true)) answer(given);
    });
  });
}

void LAContext::invalidate() {
  invalidated_ = true;
  // Taking the list out leaves a second invalidate nothing to answer.
  auto shown = std::move(pending_);
  pending_.clear();
  for (auto& pending : shown) {
    if (pending->replied.load()) continue;
    // The sheet goes away with the prompt.
    if (auto didDismiss = pending->didDismiss) DispatchQueue::main().async(didDismiss);
    // send clears the hook, so it is copied and queued first. Going around settle leaves the
    // device's count and lock untouched.
    pending->send(LAError::appCancel);
  }
}
