/*
 * Gives screens their shared transitions, keyboard dismissal, toasts and code hint as free
 * functions that take the screen as an argument and keep no state of their own. Going back first
 * puts a push on the window's layer and then dismisses without animation, so the push is the only
 * movement seen. The result toasts go through one helper that queues a body on the main queue with
 * a weak reference to the screen; the body then builds the text and shows it.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

#include <cstdio>

namespace {

void showToastNow(UIViewController& screen, const std::string& text) {
  makeToast(*screen.view(), text, HRToastConfig{});
}

/// Queues `body` on the main queue for `self`, also when called there.
template <class Body>
void onMainFor(UIViewController& self, Body body) {
  // The queue gets a weak reference, so a waiting toast does not keep a closed screen alive. The
  // trailing call starts the queuing at once.
  onMain(weakSelf(&self), std::move(body))();
}

}  // namespace

void animateWindowTransition(UIViewController& self, CATransitionSubtype subtype) {
  auto transition = CATransition::make();
  transition->setDuration(0.2);
  transition->setType(CATransitionType::push);
  transition->setSubtype(subtype);
  transition->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeInEaseOut));
  // Asking for the view only if it is loaded keeps a mere transition from loading it as a side
  // effect.
  auto view = self.viewIfLoaded();
  // The animation goes on the window's layer, not the screen's, because the screen's own view is
  // what gets swapped. The fixed key makes a second push replace one that is still running.
  if (auto window = view ? view->window() : nullptr) window->layer()->addAnimation(transition, "transition");
}

void animateTransitionFromRight(UIViewController& self) {
  animateWindowTransition(self, CATransitionSubtype::fromRight);
}
void animateTransitionFromLeft(UIViewController& self) { animateWindowTransition(self, CATransitionSubtype::fromLeft); }
void animateTransitionFromTop(UIViewController& self) { animateWindowTransition(self, CATransitionSubtype::fromTop); }

void dismissFromLeft(UIViewController& self, std::function<void()> completion) {
  // The push must be on the window before the content changes, since a transition animates changes
  // made in the same transaction. An animated dismissal would run a second movement on top of it.
  animateTransitionFromLeft(self);
  self.dismiss(/*animated=*/false, std::move(completion));
}

void presentOverFullScreen(UIViewController& self, const std::shared_ptr<UIViewController>& screen,
                           std::function<void()> completion) {
  // Both styles must be set before presenting. Over full screen leaves the presenter's view in
  // place underneath.
  screen->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  screen->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  self.present(screen, /*animated=*/false, std::move(completion));
}

void addEndEditingTapGesture(UIViewController& self) {
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  std::weak_ptr<UIViewController> weak = weakSelf(&self);
  // The view owns the recognizer and the recognizer owns this closure, so capturing the screen
  // strongly would make a cycle and the screen would never be freed.
  tap->addTarget(std::weak_ptr<void>(weak.lock()), "endEditting", [weak](UIGestureRecognizer&) {
    if (auto screen = weak.lock()) endEditting(*screen);
  });
  // With the default of true, a recognized tap would cancel the touch in the view under it, and
  // buttons would miss their taps.
  tap->setCancelsTouchesInView(false);
  self.view()->addGestureRecognizer(tap);
}

void endEditting(UIViewController& self) { self.view()->endEditing(/*force=*/true); }

void showServerFailure(UIViewController& self, int64_t code) {
  onMainFor(self, [code](UIViewController& screen) {
    const std::string failure = localizedText("result.server.connect.failure");
    // Code 503 gives "503 " and the failure text; 0 stands for no code and leaves the number out.
    showToastNow(screen, code == 0 ? failure : std::to_string(code) + " " + failure);
  });
}

void showNoInternet(UIViewController& self) {
  onMainFor(self, [](UIViewController& screen) { toastLocalized(screen, "result.interet.not.available"); });
}

void showOTPSent(UIViewController& self) {
  onMainFor(self, [](UIViewController& screen) { toastLocalized(screen, "result.otp.send"); });
}

void showSessionTimeout(UIViewController& self) {
  onMainFor(self, [](UIViewController& screen) { toastLocalized(screen, "result.session.timedout"); });
}

void showInvalidRecoveryCode(UIViewController& self) {
  onMainFor(self, [](UIViewController& screen) {
    // Hiding the spinner inside the queued body keeps this view work on the main thread too, and
    // puts it before the toast.
    hideSpinner(screen);
    toastLocalized(screen, "result.recovery.invalid");
  });
}

std::string remainingAttemptsText(const std::string& message, int64_t remainingCounter) {
  // Message "Wrong code" with 3 left gives "Wrong code. ", the counter text, " 3 " and the
  // attempts text. The count is not checked here, so callers decide what 0 or less means.
  return message + ". " + localizedText("result.remaing.counter") + " " + std::to_string(remainingCounter) + " " +
         localizedText("result.time.to.attemp");
}

void showRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter) {
  // The message is moved into the closure because the body runs after this function has returned.
  onMainFor(self, [message = std::move(message), remainingCounter](UIViewController& screen) {
    if (remainingCounter < 1) return;
    showToastNow(screen, remainingAttemptsText(message, remainingCounter));
  });
}

void showMessageWithRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter) {
  onMainFor(self, [message = std::move(message), remainingCounter](UIViewController& screen) {
    const std::string text = remainingAttemptsText(message, remainingCounter);
    std::printf("message:%s\n", text.c_str());
    // Standard output may be buffered when it is not a terminal; flushing makes the line appear at
    // once.
    std::fflush(stdout);
    showToastNow(screen, text);
  });
}

void showMessageOrRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter) {
  onMainFor(self, [message = std::move(message), remainingCounter](UIViewController& screen) {
    // With 0 left the message stands alone; with 1 or more the count is appended.
    showToastNow(screen, remainingCounter < 1 ? message : remainingAttemptsText(message, remainingCounter));
  });
}

void toastLocalized(UIViewController& self, const std::string& key) {
  // Off the main thread a toast would touch views from a worker and its timer would land on a
  // run loop that never runs: hop first.
  if (Thread::isMainThread()) return showToastNow(self, localizedText(key));
  // The key is captured by copy, since the caller's string may be gone when the body runs.
  onMainFor(self, [key](UIViewController& screen) { showToastNow(screen, localizedText(key)); });
}

void addOTPHintLabel(UIView& container, UIView& anchor) {
  auto hint = UIView::make<UILabel_message_otp>();
  hint->setText(localizedText("label.otp.enter"));
  hint->setTranslatesAutoresizingMaskIntoConstraints(false);
  container.addSubview(hint);
  // The hint must already be in the container, because constraints need a common ancestor; the
  // anchor has to be in the same hierarchy for the same reason. The trailing constant is negative
  // to move inwards.
  NSLayoutConstraint::activate({hint->leadingAnchor().constraintEqualTo(container.leadingAnchor(), 20),
                                hint->trailingAnchor().constraintEqualTo(container.trailingAnchor(), -20),
                                hint->centerXAnchor().constraintEqualTo(container.centerXAnchor()),
                                hint->topAnchor().constraintEqualTo(anchor.bottomAnchor(), 10)});
}
