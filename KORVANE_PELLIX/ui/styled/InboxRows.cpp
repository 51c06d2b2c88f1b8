/*
 * Styles the image, cells and scroll view of message lists during layout. `InboxImage` derives its
 * width from its height and the picture's proportions, and `InboxCell` fits its right column to
 * the wider of two texts. Fonts are set before anything is measured or sized, and each outlet is
 * locked first, so a missing one is passed over.
 */
#include "KORVANE_PELLIX/ui/styled/InboxRows.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIStackView.h"

#include <algorithm>

void InboxImage::layoutSubviews() {
  UIImageView::layoutSubviews();
  setBackgroundColor(UIColor::clear());
  // Without an `imageInput` the logo stands in, and the size below follows whichever is shown.
  auto shown = imageInput ? imageInput : logoMidImage();
  setImage(shown);
  layer()->setMasksToBounds(true);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setContentMode(UIViewContentMode::scaleAspectFit);
  if (!shown) return;
  const CGSize size = shown->size();
  // Guards the division below; a picture without height leaves the size as it was.
  if (size.height <= 0) return;
  const CGFloat h = bounds().size.height;
  // A picture of 200 by 50 in a view 30 high gives 200 / 50 * 30 = 120 by 30.
  size_.apply(*this, CGSize{size.width / size.height * h, h});
}

namespace {

/// The text measured in the row's font, plus the label's side insets.
CGFloat columnWidth(const inbox_right_label& label) {
  const CGSize text =
      sizeWithAttributes(label.text().value_or(""), {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 12)}});
  return text.width + label.padding().left + label.padding().right;
}

}  // namespace

void InboxCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  auto type = lbl_type.lock();
  auto date = lbl_expired_date.lock();
  for (const auto& label :
       {lbl_messageCaption.lock(), lbl_messageNotifi.lock(), std::shared_ptr<UILabel>(date),
        std::shared_ptr<UILabel>(lbl_expired_time.lock()), lbl_scaIden.lock(), std::shared_ptr<UILabel>(type)}) {
    if (!label) continue;
    label->setTextColor(enableTextColor());
    label->setFont(appFont(AppFontKind::medium, 12));
  }
  auto column = right_view.lock();
  // Both texts must be set, or the column keeps its earlier width. An empty text still counts and
  // measures as just its insets.
  if (!type || !date || !column || !type->text() || !date->text()) return;
  // The wider text, not the one with more characters: a wide text of few characters would be
  // cut otherwise.
  const CGFloat width = std::max(columnWidth(*type), columnWidth(*date));
  // One constraint is kept and updated, since cells are laid out repeatedly and a second fixed
  // width would conflict with the first.
  if (!rightWidth_) {
    rightWidth_ = column->widthAnchor().constraintEqualToConstant(width);
    rightWidth_->setActive(true);
  } else {
    rightWidth_->setConstant(width);
  }
}

void TableViewItemCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  applyStyle();
}

void TableViewItemCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  applyStyle();
}

// Runs on waking and at every layout pass, so a font, alignment, line count or text colour set on
// these labels from outside lasts only until the next pass.
void TableViewItemCell::applyStyle() {
  struct Look {
    std::weak_ptr<UILabel> label;
    AppFontKind kind;
    CGFloat size;
    NSTextAlignment alignment;
    int lines;
  };
  // One entry per label keeps the looks side by side; only `message` may take two lines.
  const Look looks[] = {
      {relyingParty, AppFontKind::medium, 16, NSTextAlignment::left, 1},
      {actionDesc, AppFontKind::regular, 14, NSTextAlignment::left, 1},
      {requestIP, AppFontKind::regular, 14, NSTextAlignment::left, 1},
      {createDt, AppFontKind::regular, 14, NSTextAlignment::right, 1},
      {message, AppFontKind::medium, 15, NSTextAlignment::right, 2},
  };
  for (const auto& look : looks)
    if (auto label = look.label.lock()) {
      label->setFont(appFont(look.kind, look.size));
      label->setTextAlignment(look.alignment);
      label->setNumberOfLines(look.lines);
      label->setTextColor(enableTextColor());
    }
  if (auto stack = rightStack.lock()) stack->layer()->setMasksToBounds(true);
  // Comes after the loop because `sizeToFit` measures with the font and line count set there.
  for (const auto& weak : {relyingParty, createDt})
    if (auto label = weak.lock()) label->sizeToFit();
}

void Custom_ScrollView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  setBackgroundColor(brandBackgroundColor());
}
