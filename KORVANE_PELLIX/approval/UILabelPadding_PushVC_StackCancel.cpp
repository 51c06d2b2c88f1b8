/*
 * Supplies the fixed style of one padded label: two look functions are bundled with the insets
 * into a constant, which the constructor hands to PaddedLabel.
 */
#include "KORVANE_PELLIX/approval/UILabelPadding_PushVC_StackCancel.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/uikit/UIColor.h"

namespace {

void interfaceFileLook(PaddedLabel& label) {
  label.setTextColor(enableTextColor());
  label.setFont(appFont(AppFontKind::medium, 12));
  label.setNumberOfLines(0);
  label.setMinimumScaleFactor(0.8);
  label.setTextAlignment(NSTextAlignment::left);
  label.setShadowOffset(CGSize{0, 0});
  label.setShadowColor(UIColor::clear());
}

// Sets only the alignment, so a colour or font changed after loading is not reset by this
// function.
void layoutLook(PaddedLabel& label) { label.setTextAlignment(NSTextAlignment::left); }

const PaddedLabelStyle kStackCancel{UIEdgeInsets{5, 10, 5, 10}, nullptr, interfaceFileLook, layoutLook};

}  // namespace

UILabelPadding_PushVC_StackCancel::UILabelPadding_PushVC_StackCancel(UIFactoryKey key)
    : PaddedLabel(key, kStackCancel) {}
