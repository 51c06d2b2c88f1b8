/*
 * Keeps a signature row's hint and clear button in step with its pad. awakeFromNib makes the cell
 * the pad's delegate, so stroke events arrive here first, change the row and are then passed to
 * the cell's own delegate, if one is still alive. Clearing reverses the change.
 */
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "platform/foundation/WeakSelf.h"

void SignatureCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  auto self = weakSelf(this).lock();
  // Outlets are weak, so a missing one just skips its setup.
  if (auto pad = signaturePad.lock()) {
    pad->setSignatureBackgroundColor(UIColor::white().withAlphaComponent(0));
    pad->delegate = std::static_pointer_cast<WunSignatureDelegate>(self);
  }
  if (auto date = lbl_Date.lock()) {
    UIEdgeInsets padding = date->padding();
    padding.bottom = 2;
    date->setPadding(padding);
  }
  if (auto owner = lbl_Owner.lock()) {
    UIEdgeInsets padding = owner->padding();
    padding.top = 2;
    owner->setPadding(padding);
  }
  if (auto clear = btn_clear.lock())
    clear->addTarget(self, &SignatureCell::clearWithSender, UIControlEventTouchUpInside);
}

void SignatureCell::didStart(WunDrawSignatureView& pad) {
  if (auto clear = btn_clear.lock()) clear->setHidden(false);
  if (auto hint = lbl_notifi.lock()) hint->setHidden(true);
  // Passed on after the row has changed, so the listener sees it up to date.
  if (auto listener = delegate.lock()) listener->didStart(pad);
}

void SignatureCell::didFinish(WunDrawSignatureView& pad) {
  if (auto clear = btn_clear.lock()) clear->setHidden(false);
  if (auto listener = delegate.lock()) listener->didFinish(pad);
}

void SignatureCell::clearWithSender(UIResponder&) {
  if (auto hint = lbl_notifi.lock()) hint->setHidden(false);
  if (auto clear = btn_clear.lock()) clear->setHidden(true);
  if (auto pad = signaturePad.lock()) {
    pad->clearSignature();
    pad->setNeedsDisplay();
  }
}
