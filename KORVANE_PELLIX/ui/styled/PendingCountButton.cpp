/*
 * An inbox button and its count badge, plus a reader for a reply's error text. The button owns the
 * badge from creation, adds it at the first layout pass and constrains it at the first pass that
 * finds text in it. Both views set their shape again at each layout pass, so it follows size
 * changes.
 */
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/foundation/JSON.h"

namespace {

// Font and text colour belong to the interface-file step; numTrans::layoutSubviews leaves both
// alone, so what a screen sets later is not overwritten there.
const PaddedLabelStyle kNumTrans{{0, 2, 0, 2},
                                 nullptr,
                                 [](PaddedLabel& l) {
                                   l.setFont(appFont(AppFontKind::medium, 13));
                                   l.setTextColor(mainBackgroundColor());
                                 },
                                 nullptr,
                                 true,
                                 true};

}  // namespace

numTrans::numTrans(UIFactoryKey key) : PaddedLabel(key, kNumTrans) {}

void numTrans::layoutSubviews() {
  applyBrandBand(*this, countBadgeBandColors(), kBandStops30);
  setTextAlignment(NSTextAlignment::center);
  setNumberOfLines(1);
  layer()->setCornerRadius(5);
  // Clips the band to the rounded corners set just above.
  layer()->setMasksToBounds(true);
  PaddedLabel::layoutSubviews();
}

void button_with_transactionNum::setHighlighted(bool highlighted) {
  ContinueButton::setHighlighted(highlighted);
  // Set after the base call, so this background replaces one the base may have chosen.
  setBackgroundColor(highlighted ? highlightColor() : mainBackgroundColor());
}

void button_with_transactionNum::setSelected(bool selected) {
  ContinueButton::setSelected(selected);
  setBackgroundColor(selected ? highlightColor() : mainBackgroundColor());
}

void button_with_transactionNum::awakeFromNib() {
  ContinueButton::awakeFromNib();
  setBackgroundColor(mainBackgroundColor());
  layer()->setShadowColor(UIColor::clear().cgColor());
  layer()->setMasksToBounds(true);
  setContentEdgeInsets({5, 5, 5, 5});
  // Half the height gives round ends: a 50-point frame gets a radius of 25. The height can still
  // change after loading, so layoutSubviews computes it again from the bounds.
  layer()->setCornerRadius(frame().size.height / 2);
  layer()->setBorderWidth(1);
  setContentVerticalAlignment(UIControlContentVerticalAlignment::fill);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::fill);
  setTranslatesAutoresizingMaskIntoConstraints(false);
}

void button_with_transactionNum::layoutSubviews() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // The badge must be in the button before its constraints are activated, since anchors need a
  // common ancestor. The flag keeps later passes from adding it again.
  if (!badgeAdded_) {
    badgeAdded_ = true;
    addSubview(numTransaction);
  }
  numTransaction->setBackgroundColor(enableTextColor());
  numTransaction->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Placed once, when it first has a text: a new set every pass would pile up.
  if (!badgePlaced_ && numTransaction->text() && !numTransaction->text()->empty()) {
    badgePlaced_ = true;
    // The badge ends 10 points before the right image and takes its height from the button: 40
    // points high leaves 30. Emptying the text later does not remove these constraints.
    NSLayoutConstraint::activate({
        numTransaction->centerYAnchor().constraintEqualTo(centerYAnchor()),
        numTransaction->trailingAnchor().constraintEqualTo(rightImage->leadingAnchor(), -10),
        numTransaction->topAnchor().constraintEqualTo(topAnchor(), 5),
        numTransaction->bottomAnchor().constraintEqualTo(bottomAnchor(), -5),
    });
  }
  // Runs after the constraints are activated, so this pass can already use them, and before the
  // settings below, which then override the base's.
  ContinueButton::layoutSubviews();
  layer()->setBorderWidth(1);
  layer()->setCornerRadius(bounds().size.height / 2);
  layer()->setMasksToBounds(true);
  setContentEdgeInsets({5, 5, 5, 5});
  setContentVerticalAlignment(UIControlContentVerticalAlignment::fill);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::fill);
  titleLabel()->setFont(appFont(AppFontKind::medium, 14));
}

std::optional<std::string> errorDescription(const std::optional<JSON>& reply) {
  // The checks run left to right: the optional is tested before it is read, and the type before
  // emptiness. An empty object {} therefore yields nothing without a lookup.
  if (!reply || !reply->is_object() || reply->empty()) return std::nullopt;
  return stringField(*reply, "errorDescription");
}
