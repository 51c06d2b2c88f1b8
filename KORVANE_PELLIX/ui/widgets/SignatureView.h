#pragma once

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
#include "platform/uikit/UIButton.h"

#include <memory>

/// A button whose title a red padded label shows in place of its own title label.
class ButtonClear : public UIButton {
 public:
  using UIButton::UIButton;
  /// Pins `label` to the button's edges (once) and hides the button's own title.
  void layoutSubviews() override;

  const std::shared_ptr<UILabelPadding_Center_NoBold> label = UIView::make<UILabelPadding_Center_NoBold>();

 private:
  bool pinned_ = false;
};

class SignatureViewDelegate {
 public:
  virtual ~SignatureViewDelegate() = default;
  virtual void signatureViewDidClear() = 0;
};

/// The signing panel of interface files: a pad, its clear button and the date, owner, name and
/// hint labels. It hides the clear button while the owner draws once a host makes it the pad's
/// delegate; the panel does not do so itself.
class SignatureView : public UIView, public WunSignatureDelegate {
 public:
  using UIView::UIView;
  /// The hint and the clear button's title, in the current language.
  void awakeFromNib() override;
  /// The labels' top and bottom insets become 10.
  void layoutSubviews() override;

  std::weak_ptr<ButtonClear> btn_clear;
  std::weak_ptr<UILabelPadding_Center> lbl_Date;
  std::weak_ptr<UILabelPadding_Center> lbl_Owner;
  std::weak_ptr<WunDrawSignatureView> signaturePad;
  std::weak_ptr<UILabelPadding_Center> lbl_fullName;
  std::weak_ptr<UILabelPadding_Center> lbl_notifi;
  std::shared_ptr<SignatureViewDelegate> delegate;

  /// The action of the clear button; the sender is not read.
  void clearSign(UIResponder& /*sender*/) { clearSign(); }
  /// Empties the pad, hides the clear button and tells the delegate.
  virtual void clearSign();
  void didStart(WunDrawSignatureView& pad) override;
  void didFinish(WunDrawSignatureView& pad) override;
};
