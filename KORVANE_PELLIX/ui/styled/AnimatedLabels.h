#pragma once

#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/uikit/UIColor.h"

#include <optional>

/// A scrolling label that draws inside `padding` and reports its size with it, the base of the
/// application's scrolling-label presets. Each preset fixes its look and scrolling settings in
/// its layout pass (after the base one); the settings apply only when they change a value, so
/// only the first pass, or the first after a host changed one, restarts the scroll.
class PaddedMarqueeLabel : public MarqueeLabel {
 public:
  PaddedMarqueeLabel(UIFactoryKey key, UIEdgeInsets padding, bool preferredWidthFollowsBounds, SpeedLimit speed,
                     CGFloat fadeLength)
      : MarqueeLabel(key, speed, fadeLength),
        padding(padding),
        preferredWidthFollowsBounds_(preferredWidthFollowsBounds) {}

  void drawText(const CGRect& rect) override;
  /// The base's, plus the insets.
  CGSize intrinsicContentSize() const override;
  /// With the bounds rule, `preferredMaxLayoutWidth` becomes the width inside the insets.
  void setBounds(const CGRect& bounds) override;

  UIEdgeInsets padding;

 private:
  bool preferredWidthFollowsBounds_;
};

// The presets of one-line texts that may be longer than their place: subject names, the owner's
// name, texts of the home view and the inbox, and the certificate screen's navigation title.
// Each is made with a frame (`UIView::make<T>(frame)`), with a frame, speed and fade length, or
// from an interface file, and has its padding in all three.

class UILabel_Animated_Insetting : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_Insetting(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                      CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabel_Animated_Table_Row : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_Table_Row(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                      CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabel_Animated_SubjectDN : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_SubjectDN(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                      CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabel_Animated_User_Home_View : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_User_Home_View(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                           CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabel_Animated_Nav_Bar : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_Nav_Bar(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                    CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabelSubDNOrderList : public PaddedMarqueeLabel {
 public:
  explicit UILabelSubDNOrderList(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                 CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabelTypeDesOrderList : public PaddedMarqueeLabel {
 public:
  explicit UILabelTypeDesOrderList(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                   CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

class UILabelCenterInbox : public PaddedMarqueeLabel {
 public:
  explicit UILabelCenterInbox(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0), CGFloat fadeLength = 0);
  void layoutSubviews() override;
};

// The titles inside buttons: a title that fits stays still, a longer one scrolls continuously at
// 60 points per second with 10-point fades.

/// The title of the toggle controls and attribute-consent rows; its owner sets `txtColor`.
class UILabel_Animated_Button_Switch : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_Button_Switch(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                          CGFloat fadeLength = 0);
  void layoutSubviews() override;
  /// The text colour of the next layout passes; `enableTextColor` when nothing.
  std::optional<UIColor> txtColor;
};

/// The title of the drop-down opener button.
class UILabel_Animated_DropDownButton : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Animated_DropDownButton(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                           CGFloat fadeLength = 0);
  void awakeFromNib() override;
  void layoutSubviews() override;
};

/// The title of the drop-down button, which writes `color` and the text colour itself.
class UILabel_Dropdown_NoneBold_Button : public PaddedMarqueeLabel {
 public:
  explicit UILabel_Dropdown_NoneBold_Button(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0),
                                            CGFloat fadeLength = 0);
  void layoutSubviews() override;
  /// "Roboto-Medium" when true, else "Roboto-Regular".
  bool isBoldFont = false;
  std::optional<UIColor> color;
};

/// The button-title preset in regular weight, placed from interface files.
class PlaceLabelAnimate : public PaddedMarqueeLabel {
 public:
  explicit PlaceLabelAnimate(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0), CGFloat fadeLength = 0);
  void awakeFromNib() override;
  void layoutSubviews() override;
};
