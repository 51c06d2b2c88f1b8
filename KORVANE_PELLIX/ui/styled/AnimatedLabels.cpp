/*
 * Builds the scrolling-label presets on one padded base that handles drawing, intrinsic size and
 * preferred width. Each preset passes its padding and width rule to that base, then writes its
 * look again after the base's layout pass, so a value the preset sets there overrides what a host
 * set before. What a preset leaves out of its layout pass, such as the text colour of some button
 * titles, stays as the owner last set it. Shared helpers hold the settings that rows and button
 * titles have in common.
 */
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"

namespace {

// In the order top, left, bottom, right: 20 points more in width and 16 in height.
constexpr UIEdgeInsets kInsets{8, 10, 8, 10};

using Speed = MarqueeLabel::SpeedLimit;

/// What most presets set at every pass: no labelizing, hold or tap, no pause at home, 35
/// points per second.
void applyPlainScrolling(MarqueeLabel& label) {
  label.setLabelize(false);
  label.setHoldScrolling(false);
  label.setTapToScroll(false);
  label.setAnimationDelay(0);
  // Replaces the speed given to the constructor, which therefore holds only until the first layout
  // pass.
  label.setSpeed(Speed::rate(35));
}

void applyOneTruncatedLine(UILabel& label) {
  label.setLineBreakMode(NSLineBreakMode::byTruncatingTail);
  label.setNumberOfLines(1);
}

/// The rows' preset: `font`, a clear background, plain scrolling, one truncated line.
void applyRowLook(MarqueeLabel& label, const UIFont& font) {
  // Type, buffers, fade length and alignment are not touched here, so rows keep those from
  // construction or from their host.
  label.setTranslatesAutoresizingMaskIntoConstraints(false);
  label.setFont(font);
  label.setBackgroundColor(UIColor::clear());
  label.setTextColor(enableTextColor());
  applyPlainScrolling(label);
  applyOneTruncatedLine(label);
}

/// The button titles' preset, around the member's own font and colour steps.
void applyButtonTitleLook(MarqueeLabel& label, int tag, CGFloat leadingBuffer, CGFloat trailingBuffer) {
  // Font and background are left to the calling preset. The text colour is too, so a title whose
  // colour is set elsewhere keeps it through layout.
  label.setTag(tag);
  label.setType(MarqueeLabel::MarqueeType::continuous);
  label.setSpeed(Speed::rate(60));
  label.setFadeLength(10);
  label.setLeadingBuffer(leadingBuffer);
  label.setTrailingBuffer(trailingBuffer);
  label.setAnimationDelay(0);
  label.setTextAlignment(NSTextAlignment::left);
  applyOneTruncatedLine(label);
  removeShadow(label);
}

}  // namespace

// ---- Padded geometry ----

void PaddedMarqueeLabel::drawText(const CGRect& rect) { MarqueeLabel::drawText(inset(rect, padding)); }

CGSize PaddedMarqueeLabel::intrinsicContentSize() const {
  CGSize size = MarqueeLabel::intrinsicContentSize();
  // The size must grow by exactly what drawing takes away, or the text would be short of room.
  // With the common insets, a 100 by 17 text reports 120 by 33.
  return {size.width + padding.left + padding.right, size.height + padding.top + padding.bottom};
}

void PaddedMarqueeLabel::setBounds(const CGRect& bounds) {
  MarqueeLabel::setBounds(bounds);
  // A width of 200 with 10 points on either side gives 180, the width the text really has. Presets
  // that pass false keep whatever preferred width they were given. Bounds narrower than the insets
  // would give a negative width.
  if (preferredWidthFollowsBounds_) setPreferredMaxLayoutWidth(bounds.size.width - padding.left - padding.right);
}

// ---- Row and title presets ----

UILabel_Animated_Insetting::UILabel_Animated_Insetting(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_Insetting::layoutSubviews() {
  // The base pass runs first so that the preset's values are the last ones written. To change one
  // of them for good, change it here; a host's value lasts only until the next pass.
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::regular, 14));
  setBackgroundColor(mainBackgroundColor());
  setTextColor(enableTextColor());
  setTag(301);
  setType(MarqueeType::continuous);
  // Given as a rate, the speed stays the same for short and long texts, whereas the constructor's
  // default is a fixed duration.
  setSpeed(Speed::rate(60));
  setFadeLength(10);
  setLeadingBuffer(30);
  setTrailingBuffer(150);
  setAnimationDelay(0);
  setTextAlignment(NSTextAlignment::right);
}

UILabel_Animated_Table_Row::UILabel_Animated_Table_Row(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_Table_Row::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  applyRowLook(*this, appFont(AppFontKind::medium, 14));
}

UILabel_Animated_SubjectDN::UILabel_Animated_SubjectDN(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_SubjectDN::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 17));
  setBackgroundColor(mainBackgroundColor());
  setTextColor(enableTextColor());
  applyPlainScrolling(*this);
  applyOneTruncatedLine(*this);
  // Set in addition to the plain scrolling, which leaves the buffers alone.
  setLeadingBuffer(10);
  setTrailingBuffer(80);
}

UILabel_Animated_User_Home_View::UILabel_Animated_User_Home_View(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_User_Home_View::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 30));
  setLineBreakMode(NSLineBreakMode::byTruncatingTail);
  setBackgroundColor(mainBackgroundColor());
  setTextColor(enableTextColor());
  applyPlainScrolling(*this);
  // Only the trailing buffer is fixed here; the leading one keeps its earlier value.
  setTrailingBuffer(50);
  setNumberOfLines(1);
}

UILabel_Animated_Nav_Bar::UILabel_Animated_Nav_Bar(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_Nav_Bar::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 16));
  setBackgroundColor(navBarColor());
  // The brand's text colour rather than the background colour: this edition's bar colour is
  // nearly white, on which a white title would not read.
  setTextColor(enableTextColor());
  setLabelize(false);
  setHoldScrolling(false);
  setTapToScroll(false);
  setAnimationDelay(0);
  setTrailingBuffer(100);
  setSpeed(Speed::rate(35));
  applyOneTruncatedLine(*this);
  // The truncated-line helper does not set an alignment, so centring is done separately.
  setTextAlignment(NSTextAlignment::center);
}

UILabelSubDNOrderList::UILabelSubDNOrderList(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, {0, 10, 3, 10}, false, speed, fadeLength) {}

void UILabelSubDNOrderList::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  applyRowLook(*this, appFont(AppFontKind::regular, 12));
}

UILabelTypeDesOrderList::UILabelTypeDesOrderList(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabelTypeDesOrderList::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  applyRowLook(*this, appFont(AppFontKind::medium, 14));
}

UILabelCenterInbox::UILabelCenterInbox(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, false, speed, fadeLength) {}

void UILabelCenterInbox::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  applyRowLook(*this, appFont(AppFontKind::medium, 14));
}

// ---- Button titles ----

UILabel_Animated_Button_Switch::UILabel_Animated_Button_Switch(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_Button_Switch::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 14));
  setBackgroundColor(UIColor::clear());
  setTextColor(enableTextColor());
  applyButtonTitleLook(*this, 301, 10, 150);
  // Written last, so it wins over the default colour set above. A new `txtColor` shows from the
  // next layout pass, and an empty one falls back to the default.
  setTextColor(txtColor.value_or(enableTextColor()));
}

UILabel_Animated_DropDownButton::UILabel_Animated_DropDownButton(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void UILabel_Animated_DropDownButton::awakeFromNib() {
  PaddedMarqueeLabel::awakeFromNib();
  // Set once on loading and left out of the layout pass, so a colour the owner sets later
  // survives. A label made in code does not pass through here and needs its colour from its owner.
  setTextColor(enableTextColor());
}

void UILabel_Animated_DropDownButton::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 14));
  setBackgroundColor(UIColor::clear());
  applyButtonTitleLook(*this, 306, 10, 80);
}

UILabel_Dropdown_NoneBold_Button::UILabel_Dropdown_NoneBold_Button(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength), color(enableTextColor()) {}

void UILabel_Dropdown_NoneBold_Button::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // The flag is read at each pass, so changing it takes effect at the next layout, not at once.
  // The pass does not write a text colour.
  setFont(appFont(isBoldFont ? AppFontKind::medium : AppFontKind::regular, 14));
  setBackgroundColor(UIColor::clear());
  applyButtonTitleLook(*this, 306, 8, 80);
}

PlaceLabelAnimate::PlaceLabelAnimate(UIFactoryKey key, Speed speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, kInsets, true, speed, fadeLength) {}

void PlaceLabelAnimate::awakeFromNib() {
  PaddedMarqueeLabel::awakeFromNib();
  // Font and colour are set once on loading, and the layout pass leaves both alone, so a screen
  // may replace them afterwards.
  setFont(appFont(AppFontKind::regular, 14));
  setTextColor(enableTextColor());
}

void PlaceLabelAnimate::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setBackgroundColor(UIColor::clear());
  // Sets the scrolling, buffers and alignment again at each pass, so changes to these do not last
  // as those to font and colour do.
  applyButtonTitleLook(*this, 301, 10, 150);
}
