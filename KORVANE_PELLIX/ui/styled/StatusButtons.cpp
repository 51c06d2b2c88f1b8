/*
 * Draws the framed rows and buttons that present a value, with the visible texts in labels of
 * their own. The layout pass of ButtonShowStatus leads into setupLayout, which builds the row on
 * first use and then picks the enabled or the disabled style. Its public flags and images are
 * plain fields read there, so a change shows only after another layout pass or a direct call of
 * setupLayout. VexaMRZButton and PlaceButton do all their work in layoutSubviews, with a flag
 * around the step that adds subviews and constraints.
 */
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// One point is enough for a solid fill, because a button stretches its background image to its
// bounds.
std::shared_ptr<UIImage> filledPoint(const UIColor& color) {
  return UIGraphicsImageRenderer(CGSize{1, 1}).image([&](CGContext& context) {
    context.setFillColor(color.cgColor());
    context.fill({0, 0, 1, 1});
  });
}

}  // namespace

// ButtonShowStatus

std::shared_ptr<CALayer> ButtonShowStatus::makeBackingLayer() const { return CAGradientLayer::make(); }

void ButtonShowStatus::awakeFromNib() {
  UIButton::awakeFromNib();
  setBackgroundColor(UIColor::clear());
  setBackgroundImage(filledPoint(enableTextColor()), UIControlStateNormal);
  setClipsToBounds(true);
  // The casts give the list a single element type. The raw pointers serve only this loop; the
  // members keep the ownership.
  for (UIView* part : {static_cast<UIView*>(stackView.get()), static_cast<UIView*>(leftImage.get()), leftView.get(),
                       static_cast<UIView*>(rightImage.get()), rightView.get(), static_cast<UIView*>(label.get())})
    part->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::left);
}

void ButtonShowStatus::layoutSubviews() {
  UIButton::layoutSubviews();
  if (isBorderButton) {
    layer()->setBorderWidth(1.5);
    // Half the height turns the ends into half circles: 17.5 at the height of 35 that build() asks
    // for.
    layer()->setCornerRadius(bounds().size.height / 2);
  }
  layer()->setMasksToBounds(true);
  titleLabel()->setHidden(true);
  // A button falls back to the normal title when a state has none, yet a title given for one state
  // would still appear in that state, so each listed state is emptied on its own.
  for (unsigned state :
       {unsigned(UIControlStateNormal), unsigned(UIControlStateHighlighted), unsigned(UIControlStateDisabled),
        unsigned(UIControlStateSelected), unsigned(UIControlStateFocused), unsigned(UIControlStateApplication),
        unsigned(UIControlStateReserved)})
    setTitle(std::string(), state);
  setupLayout();
}

// Must run once only: another call would add a second height constraint and install the row again.
// setupLayout sees to that with `built_`.
void ButtonShowStatus::build() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  heightAnchor().constraintEqualToConstant(35)->setActive(true);
  installIconTitleRow(*this, stackView, leftView, label, rightView, leftImage, rightImage, 30);
}

void ButtonShowStatus::setupLayout() {
  if (!built_) {
    // Raised before build(), so a layout pass triggered from inside it cannot build a second time.
    built_ = true;
    build();
  }
  applyPillTitleScrolling(*label);
  const bool enabled = isEnabled();
  if (enabled)
    applyEnabledStyle();
  else
    applyDisabledStyle();
  // Completes the style chosen above: both style methods leave the right image alone while
  // `isContinue` is set, and the chevron for the current state is put in here. The two sizes go
  // through the same `rightSize_`; constraints activated directly at each pass would pile up, and
  // a 20-point pair would conflict with a 30-point one.
  if (isContinue) {
    rightSize_.apply(*rightImage, CGSize{20, 20});
    rightImage->setImage(editionImage(enabled ? "right-chevron-enable" : "right-chevron-disable"));
  } else {
    rightSize_.apply(*rightImage, CGSize{30, 30});
  }
  // The column is hidden along with its icon, since hiding the icon alone would leave the column's
  // room in the row.
  leftImage->setHidden(isNoneLeftImg);
  leftView->setHidden(isNoneLeftImg);
  rightImage->setHidden(isNoneRightImg);
  rightView->setHidden(isNoneRightImg);
}

void ButtonShowStatus::applyEnabledStyle() {
  setTitleColor(mainBackgroundColor(), UIControlStateNormal);
  label->setTextColor(mainBackgroundColor());
  leftImage->setImage(leftTemplate_.of(left_image_enabel));
  // With the chevron the right side shows the edition's artwork as it is (`setupLayout`).
  if (!isContinue) rightImage->setImage(rightTemplate_.of(right_image_enable));
  // The tint colours only images drawn as templates; other artwork keeps its own colours.
  leftImage->setTintColor(mainBackgroundColor());
  rightImage->setTintColor(mainBackgroundColor());
  if (isBorderButton) layer()->setBorderColor(enableTextColor().cgColor());
  applyBrandBand(*this, enableGradientColors(), kBandStops30);
}

// Sets again everything that applyEnabledStyle sets, under the same conditions, so a button that
// becomes disabled does not keep the enabled colours. A property added to one method belongs in
// the other too.
void ButtonShowStatus::applyDisabledStyle() {
  setTitleColor(UIColor::lightGray(), UIControlStateNormal);
  label->setTextColor(UIColor::lightGray());
  leftImage->setImage(leftTemplate_.of(left_image_disable));
  if (!isContinue) rightImage->setImage(rightTemplate_.of(right_image_disable));
  leftImage->setTintColor(UIColor::lightGray());
  rightImage->setTintColor(UIColor::lightGray());
  if (isBorderButton) layer()->setBorderColor(disableTextColor().cgColor());
  setTintColor(disableTextColor());
  applyBrandBand(*this, disableGradientColors(), kBandStops30);
}

// UILabel_Button_Status

namespace {

void statusBaseStyle(PaddedLabel& l) {
  l.setFont(appFont(AppFontKind::medium, 14));
  // Zero means no limit, so with word wrapping the text takes as many lines as it needs.
  l.setNumberOfLines(0);
  l.setLineBreakMode(NSLineBreakMode::byWordWrapping);
  l.setTextAlignment(NSTextAlignment::left);
  l.setTranslatesAutoresizingMaskIntoConstraints(false);
  removeTextShadow(l);
}

// The padding of 10 on each side leaves 180 points for text in a label 200 wide. The colours are
// read inside the function, when it is called, and not when this constant is initialised.
const PaddedLabelStyle kButtonStatus{{10, 10, 10, 10}, statusBaseStyle, statusBaseStyle, [](PaddedLabel& l) {
                                       l.setTextAlignment(NSTextAlignment::left);
                                       l.setTextColor(mainBackgroundColor());
                                       l.setBackgroundColor(enableTextColor());
                                     }};

}  // namespace

UILabel_Button_Status::UILabel_Button_Status(UIFactoryKey key) : PaddedLabel(key, kButtonStatus) {}

// VexaMRZButton

void VexaMRZButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // The chevron without the edition prefix, as this form has always shown it.
  img->setImage(UIImage::named("right-chevron-enable"));
  bottomLine->setBackgroundColor(enableTextColor());
  for (const auto& text : {leftLabel, rightLabel}) {
    text->setNumberOfLines(0);
    text->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    text->setContentMode(UIViewContentMode::topLeft);
  }
  // What stands above is repeated at each pass; what follows belongs to the first pass alone.
  if (installed_) return;
  installed_ = true;
  // The casts bring the parts to one pointer type. The underline comes last and so lies in front
  // of the labels, which also reach the bottom edge.
  for (const auto& part : {std::static_pointer_cast<UIView>(leftLabel), std::static_pointer_cast<UIView>(img),
                           std::static_pointer_cast<UIView>(rightLabel), bottomLine}) {
    addSubview(part);
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  // In a left-to-right row 320 points wide the left text spans 0 to 160, the chevron 285 to 310
  // and the right text the 125 points between them. The right text is tied to the chevron, so it
  // gives way if the chevron's size or margin changes.
  NSLayoutConstraint::activate({
      leftLabel->widthAnchor().constraintEqualTo(widthAnchor(), 0.5, 0),
      leftLabel->topAnchor().constraintEqualTo(topAnchor()),
      leftLabel->bottomAnchor().constraintEqualTo(bottomAnchor()),
      leftLabel->leadingAnchor().constraintEqualTo(leadingAnchor()),
      img->widthAnchor().constraintEqualToConstant(25),
      img->heightAnchor().constraintEqualToConstant(25),
      img->centerYAnchor().constraintEqualTo(centerYAnchor()),
      img->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
      rightLabel->leadingAnchor().constraintEqualTo(leftLabel->trailingAnchor()),
      rightLabel->trailingAnchor().constraintEqualTo(img->leadingAnchor()),
      rightLabel->topAnchor().constraintEqualTo(topAnchor()),
      rightLabel->bottomAnchor().constraintEqualTo(bottomAnchor()),
      bottomLine->leadingAnchor().constraintEqualTo(leadingAnchor()),
      bottomLine->trailingAnchor().constraintEqualTo(trailingAnchor()),
      bottomLine->bottomAnchor().constraintEqualTo(bottomAnchor()),
      bottomLine->heightAnchor().constraintEqualToConstant(1),
  });
}

// PlaceButton

void PlaceButton::layoutSubviews() {
  UIButton::layoutSubviews();
  layer()->setBorderWidth(1);
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(5);
  setTitleColor(enableTextColor(), UIControlStateNormal);
  auto title = titleLabel();
  title->setFont(appFont(AppFontKind::regular, 14));
  setBackgroundColor(mainBackgroundColor());
  title->setHidden(true);
  label->setTextColor(enableTextColor());
  label->setBackgroundColor(UIColor::clear());
  label->setFont(appFont(AppFontKind::regular, 14));
  label->setNumberOfLines(0);
  label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
  // When the edition supplies no such image, the one set before stays in place.
  if (auto arrow = editionImage("dropdown")) rightImage->setImage(arrow);
  if (!installed_) {
    installed_ = true;
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(rightImage);
    rightImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The label follows the button's edges and not the arrow, so the arrow takes no width from the
    // text. The arrow has no width constraint: its width comes from its image.
    auto constraints = edgesEqual(*label, *this);
    constraints.insert(constraints.end(), {rightImage->topAnchor().constraintEqualTo(topAnchor()),
                                           rightImage->bottomAnchor().constraintEqualTo(bottomAnchor()),
                                           rightImage->trailingAnchor().constraintEqualTo(trailingAnchor(), -10)});
    NSLayoutConstraint::activate(constraints);
  }
  // Hiding leaves the arrow's constraints active, so it keeps its place in the layout.
  rightImage->setHidden(true);
}
