#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/CounterProgressBar.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <memory>

/// The pill-shaped resend (or reload) button beside code and retry fields: idle it shows its
/// text and a resend image and is enabled; while a resend countdown runs it is disabled and shows
/// the ring with the seconds left instead of the image. Its parts and constraints are made once.
class UIReloadButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void awakeFromNib() override;
  void layoutSubviews() override;
  void setupImageView(const std::shared_ptr<UIImageView>& imageView);

  /// The countdown look: the ring rebuilt at its laid-out size, disabled, ring and seconds shown.
  void showCountdown();
  /// The idle look: seconds emptied and hidden, image shown, ring hidden, enabled.
  void showResendState();
  /// The ring without animations and layers, its stroke colour back to the brand colour.
  void clearRing();

  std::shared_ptr<UILabel> label = UIView::make<UILabel>();
  std::shared_ptr<UIImageView> imgResend = UIView::make<UIImageView>();
  std::shared_ptr<CounterProgressBar> progressBar = UIView::make<CounterProgressBar>();
  std::shared_ptr<UILabel> numberDelay = UIView::make<UILabel>();
  /// True: the send-message images (the first sending of a code); false: the reload images.
  bool isSendOTP = false;

 private:
  bool labelPlaced_ = false;
  bool imagePlaced_ = false;
  bool ringPlaced_ = false;
  std::shared_ptr<NSLayoutConstraint> ringCentred_, ringTrailing_;
};
