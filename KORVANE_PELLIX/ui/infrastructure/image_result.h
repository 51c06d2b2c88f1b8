#pragma once

#include "platform/uikit/UIImageView.h"

/// The round result icon beside a result text: 40 points on a phone, 50 on a tablet (held from
/// its first layout pass), a circle in the enabled-text colour tinted with the brand. A screen
/// may still replace its image, content mode and background after loading.
class image_result : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void awakeFromNib() override;
  void layoutSubviews() override;

 private:
  bool sized_ = false;
};
