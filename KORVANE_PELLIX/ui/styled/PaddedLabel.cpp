/*
 * Draws and measures a label's text inside insets, and applies the looks of a style table at fixed
 * moments. Set-up runs after either initialiser, the interface-file step on waking from a file and
 * the layout step after each base layout; a null step is skipped. Measuring adds the insets to the
 * base's size and drawing takes them off again, so the two must change together.
 */
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"

#include "platform/quartzcore/CAGradientLayer.h"

#include <algorithm>

void PaddedLabel::setPadding(UIEdgeInsets padding) {
  if (padding == padding_) return;
  padding_ = padding;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void PaddedLabel::initWithFrame(CGRect frame) {
  UILabel::initWithFrame(frame);
  // While decoding, the set-up waits for `initWithCoder`; otherwise a base that passes through
  // here would run it before the file's attributes.
  if (!decoding_) setup();
}

bool PaddedLabel::initWithCoder(NSCoder& coder) {
  decoding_ = true;
  bool made = UILabel::initWithCoder(coder);
  decoding_ = false;
  if (!made) return false;
  setup();
  return true;
}

void PaddedLabel::awakeFromNib() {
  UILabel::awakeFromNib();
  applyInterfaceFileLook();
}

void PaddedLabel::layoutSubviews() {
  UILabel::layoutSubviews();
  applyLayoutLook();
}

void PaddedLabel::setup() {
  if (style_.setup) style_.setup(*this);
}

void PaddedLabel::applyInterfaceFileLook() {
  if (style_.interfaceFile) style_.interfaceFile(*this);
}

void PaddedLabel::applyLayoutLook() {
  if (style_.layout) style_.layout(*this);
}

void PaddedLabel::setBounds(const CGRect& bounds) {
  UILabel::setBounds(bounds);
  // With side insets of 10 and 10, bounds 100 wide give a preferred text width of 80.
  if (style_.preferredWidthFollowsBounds)
    setPreferredMaxLayoutWidth(bounds.size.width - padding_.left - padding_.right);
}

void PaddedLabel::drawText(const CGRect& rect) {
  // With insets {7, 10, -7, 10}, a 100 by 20 rectangle becomes 80 by 20, starting 10 to the right
  // and 7 lower.
  UILabel::drawText({rect.origin.x + padding_.left, rect.origin.y + padding_.top,
                     rect.size.width - padding_.left - padding_.right,
                     rect.size.height - padding_.top - padding_.bottom});
}

CGSize PaddedLabel::intrinsicContentSize() const {
  CGSize size = UILabel::intrinsicContentSize();
  return {size.width + padding_.left + padding_.right, size.height + padding_.top + padding_.bottom};
}

std::optional<CGSize> PaddedLabel::intrinsicContentSizeAtWidth(CGFloat width) const {
  // Layout offers the label's whole width; the text wraps inside the insets.
  auto size = UILabel::intrinsicContentSizeAtWidth(std::max<CGFloat>(0, width - padding_.left - padding_.right));
  if (!size) return std::nullopt;
  return CGSize{size->width + padding_.left + padding_.right, size->height + padding_.top + padding_.bottom};
}

std::shared_ptr<CALayer> PaddedLabel::makeBackingLayer() const {
  if (style_.gradientLayer) return CAGradientLayer::make();
  return UILabel::makeBackingLayer();
}

void applyStandardText(UILabel& label, StandardText form) {
  // `keepingMask` is for labels placed by frame, `withoutFit` for those whose present frame must
  // stay.
  if (form != StandardText::keepingMask) label.setTranslatesAutoresizingMaskIntoConstraints(false);
  label.setNumberOfLines(0);
  label.setLineBreakMode(NSLineBreakMode::byWordWrapping);
  if (form != StandardText::withoutFit) label.sizeToFit();
  removeTextShadow(label);
}

void removeTextShadow(UILabel& label) {
  label.setShadowOffset(CGSize{0, 0});
  label.layer()->setShadowColor(UIColor::clear().cgColor());
}
