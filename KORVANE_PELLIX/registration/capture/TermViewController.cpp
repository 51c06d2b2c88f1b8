/*
 * Answers the agreement buttons by opening the next screen or by unwinding the ones already open.
 * Both answers are queued on the main queue with a weak reference, so a screen gone by then does
 * nothing.
 */
#include "KORVANE_PELLIX/registration/capture/TermViewController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/registration/capture/AgreementTexts.h"
#include "KORVANE_PELLIX/registration/capture/RegisterViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"

void TermViewController::loadView() { loadInterfaceFile(*this, "TermViewController"); }

NSAttributedString TermViewController::bodyText() const { return termsAttributedText(); }

void TermViewController::btnAgree(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto screen = weak.lock()) presentOverFullScreen(*screen, UIViewController::make<RegisterViewController>());
  });
}

void TermViewController::btnDontAgree(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    // The presenter is read before the dismissal, because a dismissed screen no longer has one.
    // Each further dismissal waits in the completion of the one before, so the screens close one
    // at a time from the top.
    auto consent = std::weak_ptr<UIViewController>(screen->presentingViewController());
    screen->dismiss(/*animated=*/false, [consent] {
      auto shown = consent.lock();
      if (!shown) return;
      auto start = std::weak_ptr<UIViewController>(shown->presentingViewController());
      shown->dismiss(/*animated=*/false, [start] {
        if (auto presenter = start.lock()) presenter->dismiss(/*animated=*/false);
      });
    });
  });
}

void TermViewController::backItemTap(UIBarButtonItem&) { dismiss(/*animated=*/false); }
