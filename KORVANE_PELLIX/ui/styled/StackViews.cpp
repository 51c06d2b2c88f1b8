/*
 * Provides the stack views of the forms and the constraint helpers used around them. Each preset
 * class only passes a constant to PresetStackView, which holds a reference to it and imposes its
 * values in the layout pass. The free functions act on views the caller owns and keep no record of
 * what they activate, so a second call on the same views installs a second set of constraints.
 * Views tied together by a helper must already share a hierarchy, or the activation fails.
 */
#include "KORVANE_PELLIX/ui/styled/StackViews.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIDevice.h"

#include <vector>

namespace {

using Axis = NSLayoutConstraintAxis;
using Distribution = UIStackViewDistribution;

// These constants live as long as the program. PresetStackView stores only a reference, so a
// preset built as a temporary would leave it dangling.
const StackPreset kHorizontal{Axis::horizontal, Distribution::fill, 1, 0};
const StackPreset kVertical{Axis::vertical, Distribution::fill, 1, 0};
// With a spacing of 10, three rows of 40 points take 140 in height, margins aside: 120 for the
// rows and 20 for the two gaps.
const StackPreset kPushNotification{Axis::vertical, Distribution::fill, 3, 10};
const StackPreset kCertInfo{Axis::vertical, Distribution::fill, 3, 0};
const StackPreset kCertInfoEach{Axis::horizontal, Distribution::fill, 1, 20};
// Raw alignment 0 is fill. Equal centering spaces the views' centres evenly and treats the spacing
// as a minimum, so 0 lets them touch.
const StackPreset kHorizontalCenter{Axis::horizontal, Distribution::equalCentering, 0, 0};

}  // namespace

// The base pass runs first and still arranges with the values it finds; a value that changes here
// takes effect in a following pass.
void PresetStackView::layoutSubviews() {
  UIStackView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setAxis(preset_.axis);
  setDistribution(preset_.distribution);
  // The cast is unchecked, so a preset must hold a raw value that the enumeration defines.
  setAlignment(UIStackViewAlignment(preset_.alignment));
  setSpacing(preset_.spacing);
  setLayoutMarginsRelativeArrangement(true);
}

CustomizeStackViewHorizontal::CustomizeStackViewHorizontal(UIFactoryKey key) : PresetStackView(key, kHorizontal) {}
CustomizeStackViewVertical::CustomizeStackViewVertical(UIFactoryKey key) : PresetStackView(key, kVertical) {}
StackViewMain_PushNotification::StackViewMain_PushNotification(UIFactoryKey key)
    : PresetStackView(key, kPushNotification) {}
StackViewMain_PushNotification_VC::StackViewMain_PushNotification_VC(UIFactoryKey key)
    : PresetStackView(key, kPushNotification) {}
StackCertInfo::StackCertInfo(UIFactoryKey key) : PresetStackView(key, kCertInfo) {}
StackCertInfo_Each::StackCertInfo_Each(UIFactoryKey key) : PresetStackView(key, kCertInfoEach) {}
stack_horizontal_center::stack_horizontal_center(UIFactoryKey key) : PresetStackView(key, kHorizontalCenter) {}

// A view's own layer follows its bounds, so the band needs no resizing code as a gradient sublayer
// would.
std::shared_ptr<CALayer> CustomizeStackViewCertDetail::makeBackingLayer() const { return CAGradientLayer::make(); }

void CustomizeStackViewCertDetail::layoutSubviews() {
  applyBrandBand(*this, backgroundFadeColors(), kBandStops30);
  UIStackView::layoutSubviews();
  setClipsToBounds(true);
}

void pinHorizontally(UIView& self, UIView& view) {
  NSLayoutConstraint::activate({self.leadingAnchor().constraintEqualTo(view.leadingAnchor()),
                                self.trailingAnchor().constraintEqualTo(view.trailingAnchor()),
                                self.centerXAnchor().constraintEqualTo(view.centerXAnchor())});
}

// Width and centre already follow from the leading and trailing edges; they agree with them and
// add no new demand.
void pinSubviewToEdges(UIView& self, UIView& view) {
  self.setTranslatesAutoresizingMaskIntoConstraints(false);
  view.setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({self.leadingAnchor().constraintEqualTo(view.leadingAnchor()),
                                self.trailingAnchor().constraintEqualTo(view.trailingAnchor()),
                                self.topAnchor().constraintEqualTo(view.topAnchor()),
                                self.bottomAnchor().constraintEqualTo(view.bottomAnchor()),
                                self.widthAnchor().constraintEqualTo(view.widthAnchor()),
                                self.centerXAnchor().constraintEqualTo(view.centerXAnchor())});
}

void setSquareSize(UIView& self, UIView& relativeToWidthOf) {
  self.setTranslatesAutoresizingMaskIntoConstraints(false);
  // Both sides are a share of the other view's width and follow it when it changes: a width of 375
  // on a phone gives 60 by 60, a width of 1000 on a pad gives 100 by 100.
  CGFloat factor = 0;
  switch (UIDevice::current().userInterfaceIdiom()) {
    case UIUserInterfaceIdiom::phone: factor = 0.16; break;
    case UIUserInterfaceIdiom::pad: factor = 0.10; break;
    case UIUserInterfaceIdiom::other: return;
  }
  NSLayoutConstraint::activate({self.heightAnchor().constraintEqualTo(relativeToWidthOf.widthAnchor(), factor, 0),
                                self.widthAnchor().constraintEqualTo(relativeToWidthOf.widthAnchor(), factor, 0)});
}

// Sets neither top nor height, so the content or the caller must supply the height.
void pinLeadingTrailingBottom(UIView& self, UIView& to) {
  self.setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({self.leadingAnchor().constraintEqualTo(to.leadingAnchor()),
                                self.trailingAnchor().constraintEqualTo(to.trailingAnchor()),
                                self.bottomAnchor().constraintEqualTo(to.bottomAnchor())});
}

void addSeparators(UIStackView& self, CGFloat spacing, bool noSpacing) {
  // On a PresetStackView this value lasts only until the next layout pass, which puts the preset's
  // spacing back.
  self.setSpacing(noSpacing ? 0 : spacing);
  // Goes from the end to the front so that an insertion never shifts a position still to be used.
  // With views A and B, k is 2, 1, 0 and the row grows to A B s, A s B s, s A s B s. Testing
  // before the decrement lets the unsigned counter reach 0 and stop there.
  for (size_t k = self.arrangedSubviews().size() + 1; k-- > 0;) {
    auto separator = UIView::make();
    separator->setTag(kStackSeparatorTag);
    separator->setBackgroundColor(enableTextColor());
    removeShadow(*separator);
    separator->setClipsToBounds(true);
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    self.insertArrangedSubview(separator, k);
    // Comes after the insertion, because the width constraint needs the separator inside the
    // stack.
    NSLayoutConstraint::activate({separator->heightAnchor().constraintEqualToConstant(1),
                                  separator->widthAnchor().constraintEqualTo(self.widthAnchor(), 1, 0)});
  }
}
