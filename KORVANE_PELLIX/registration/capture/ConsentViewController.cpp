/*
 * Shows the consent text and handles its three ways out: agreeing puts the terms screen on top of
 * this one, refusing closes this screen and then asks the one beneath it to dismiss, and going
 * back closes this one alone.
 */
#include "KORVANE_PELLIX/registration/capture/ConsentViewController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/registration/capture/AgreementTexts.h"
#include "KORVANE_PELLIX/registration/capture/TermViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UITextView.h"

void ConsentViewController::loadView() { loadInterfaceFile(*this, "ConsentViewController"); }

void ConsentViewController::viewWillAppear(bool animated) {
  AgreementScreen::viewWillAppear(animated);
  if (auto container = view_tf.lock()) container->layoutIfNeeded();
  if (auto text = termTextView.lock()) text->layoutIfNeeded();
}

NSAttributedString ConsentViewController::bodyText() const { return consentAttributedText(); }

void ConsentViewController::btnAgree(UIButton&) {
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, UIViewController::make<TermViewController>());
}

void ConsentViewController::btnDontAgree(UIButton&) {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    auto screen = weak.lock();
    if (!screen) return;
    // The presenter is read before the dismissal because the link to it is empty afterwards. Its
    // own dismissal waits for the completion, so the two run one after the other; if it has gone
    // by then, nothing more happens.
    auto start = std::weak_ptr<UIViewController>(screen->presentingViewController());
    screen->dismiss(/*animated=*/false, [start] {
      if (auto presenter = start.lock()) presenter->dismiss(/*animated=*/false);
    });
  });
}

void ConsentViewController::backItemTap(UIBarButtonItem&) { dismissFromLeft(*this); }
