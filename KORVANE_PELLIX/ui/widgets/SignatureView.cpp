/*
 * Shows a button's title through its own padded label, and runs a signing panel around a drawing
 * pad. Pad events and the clear action switch the clear button and the hint on and off. The
 * panel's outlets are weak, so each is locked and tested before use.
 */
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/uikit/NSLayoutConstraint.h"

void ButtonClear::layoutSubviews() {
  UIButton::layoutSubviews();
  // Layout runs many times, but the constraints must be added once; the label joins the button
  // first because constraints need a common ancestor.
  if (!pinned_) {
    pinned_ = true;
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->trailingAnchor().constraintEqualTo(trailingAnchor()),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
  }
  label->setSetTextColor(UIColor::red());
  titleLabel()->setHidden(true);
}

void SignatureView::awakeFromNib() {
  UIView::awakeFromNib();
  // An outlet the file left unconnected is skipped, never a crash.
  if (auto hint = lbl_notifi.lock()) hint->setText(localizedText("text.method.biometric.prompt.sign"));
  if (auto clear = btn_clear.lock()) clear->label->setText(localizedText("button.title.clear"));
}

void SignatureView::layoutSubviews() {
  UIView::layoutSubviews();
  for (auto* outlet : {&lbl_Date, &lbl_Owner, &lbl_fullName, &lbl_notifi}) {
    auto label = outlet->lock();
    if (!label) continue;
    // Read, changed and written back whole, so the left and right insets survive.
    UIEdgeInsets padding = label->padding();
    padding.top = padding.bottom = 10;
    label->setPadding(padding);
  }
}

void SignatureView::clearSign() {
  if (auto pad = signaturePad.lock()) pad->clearSignature();
  if (auto clear = btn_clear.lock()) clear->setHidden(true);
  if (delegate) delegate->signatureViewDidClear();
}

void SignatureView::didStart(WunDrawSignatureView&) {
  if (auto clear = btn_clear.lock()) clear->setHidden(true);
  // Nothing here shows the hint again, not even clearing the pad.
  if (auto hint = lbl_notifi.lock()) hint->setHidden(true);
}

void SignatureView::didFinish(WunDrawSignatureView&) {
  if (auto clear = btn_clear.lock()) clear->setHidden(false);
}
