/*
 * Builds one table row from a content view, an optional accessory and a hairline separator, and
 * places them by hand. initWithFrame makes the content view and the separator, which later methods
 * use without a null check, so it must run first. Labels, images and accessories are added on
 * demand and mark the layout dirty; layoutSubviews then gives them their frames. The accessory's
 * width is worked out in one place, so that measuring a row and laying it out leave the content
 * the same room.
 */
#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <functional>

namespace {

// The standard accessories: a grey chevron, or a checkmark in the tint colour.
class UITableViewCellAccessoryGlyph : public UIView {
 public:
  UITableViewCellAccessoryGlyph(UIFactoryKey key, UITableViewCellAccessoryType type) : UIView(key), type_(type) {}
  bool drawsContent() const override { return true; }
  void setType(UITableViewCellAccessoryType t) {
    if (t == type_) return;
    type_ = t;
    setNeedsDisplay();
  }
  // The checkmark is stroked in the tint colour, so a new tint needs a new drawing.
  void tintColorDidChange() override { setNeedsDisplay(); }
  static CGSize sizeFor(UITableViewCellAccessoryType t) {
    return t == UITableViewCellAccessoryType::checkmark ? CGSize{14, 12} : CGSize{8, 13};
  }
  void draw(const CGRect&) override {
    auto ctx = UIGraphicsGetCurrentContext();
    if (!ctx) return;
    CGRect b = bounds();
    ctx->setLineWidth(2);
    ctx->setLineCap(CGLineCap::round);
    ctx->setLineJoin(CGLineJoin::round);
    ctx->beginPath();
    if (type_ == UITableViewCellAccessoryType::checkmark) {
      ctx->setStrokeColor(tintColor().resolvedColor(traitCollection()).cgColor());
      // The path stays 1 pt inside the bounds because half of the 2 pt stroke falls outside it. At
      // 14 by 12 the checkmark runs from (1, 6) through (5.32, 11) to (13, 1).
      ctx->move({b.minX() + 1, b.midY()});
      ctx->addLine({b.minX() + b.width() * 0.38, b.maxY() - 1});
      ctx->addLine({b.maxX() - 1, b.minY() + 1});
    } else {
      ctx->setStrokeColor(UIColor::systemGray().cgColor());
      ctx->move({b.minX() + 1, b.minY() + 1});
      ctx->addLine({b.maxX() - 1, b.midY()});
      ctx->addLine({b.minX() + 1, b.maxY() - 1});
    }
    ctx->strokePath();
  }

 private:
  UITableViewCellAccessoryType type_;
};

}  // namespace

void UITableViewCell::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  // A repeated call keeps the first content view and separator, along with whatever was already
  // added to them.
  if (contentView_) return;
  contentView_ = UIView::make(bounds());
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(contentView_);
  separator_ = UIView::make();
  separator_->setBackgroundColor(UIColor(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.29));
  separator_->setUserInteractionEnabled(false);
  addSubview(separator_);
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType a) {
  if (a == accessory_) return;
  accessory_ = a;
  bool drawn = a == UITableViewCellAccessoryType::checkmark || a == UITableViewCellAccessoryType::disclosureIndicator;
  if (!drawn && accessoryGlyph_) {
    accessoryGlyph_->removeFromSuperview();
    accessoryGlyph_.reset();
  } else if (drawn && !accessoryGlyph_) {
    accessoryGlyph_ = UIView::make<UITableViewCellAccessoryGlyph>({}, a);
    accessoryGlyph_->setUserInteractionEnabled(false);
    addSubview(accessoryGlyph_);
  } else if (drawn) {
    // The glyph is made in the branch above as this very type, which is what the static cast
    // relies on.
    static_cast<UITableViewCellAccessoryGlyph&>(*accessoryGlyph_).setType(a);
  }
  setNeedsLayout();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets i) {
  if (i == separatorInset_) return;
  separatorInset_ = i;
  setNeedsLayout();
}

// A custom view wins over the accessory type and takes its own width plus the 16 pt right margin,
// so a 50 pt view takes 66. The fixed 38 covers a glyph, that margin and a gap: 8 + 16 + 14 for
// the chevron, 14 + 16 + 8 for the checkmark.
CGFloat UITableViewCell::accessoryWidth() const {
  if (accessoryView_) return accessoryView_->frame().size.width + 16;
  return accessory_ != UITableViewCellAccessoryType::none ? 38 : 0;
}

// Resizes the cell to the given width to measure it, and does not restore the old frame
// afterwards.
std::optional<CGFloat> UITableViewCell::fittingHeight(CGFloat width) {
  // Searches the whole tree below the content view; one view that has given up autoresizing
  // translation is enough to count as constrained.
  std::function<bool(const UIView&)> constrained = [&](const UIView& v) {
    for (auto& s : v.subviews())
      if (!s->translatesAutoresizingMaskIntoConstraints() || constrained(*s)) return true;
    return false;
  };
  if (!constrained(*contentView_)) return std::nullopt;
  CGRect f = frame();
  setFrame({f.origin, {width, f.size.height}});
  // The content must be measured at the width layoutSubviews will give it: 320 with a chevron
  // leaves 282.
  contentView_->setFrame({0, 0, width - accessoryWidth(), bounds().size.height});
  // The width is required, while the height of 0 is only a weak wish that the constraints
  // override.
  CGFloat h = systemLayoutSizeFitting({width, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel).height;
  if (h <= 0) return std::nullopt;
  return h;
}

bool UITableViewCell::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  if (!contentView_) initWithFrame(frame());
  return true;
}

// Asking for the label creates it, so even a read adds a subview to the content view.
std::shared_ptr<UILabel> UITableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = UIView::make<UILabel>();
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
  // The default style has no detail label, so callers must be ready for null.
  if (style_ == UITableViewCellStyle::default_) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = UIView::make<UILabel>();
    detailTextLabel_->setFont(UIFont::systemFont(style_ == UITableViewCellStyle::subtitle ? 12 : 17));
    contentView_->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = UIView::make<UIImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 keeps the background behind the content view.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

// The selected background is in the hierarchy only while the cell is selected, just above the
// normal background if there is one, else at the very back.
void UITableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  if (selectedBackgroundView_) {
    if (selected && backgroundView_)
      insertSubviewAbove(selectedBackgroundView_, backgroundView_);
    else if (selected)
      insertSubview(selectedBackgroundView_, 0);
    else
      selectedBackgroundView_->removeFromSuperview();
  }
  if (textLabel_) textLabel_->setHighlighted(selected || highlighted_);
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  // Either state keeps the text highlighted, so ending a highlight on a selected cell does not dim
  // it.
  if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted);
}

void UITableViewCell::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  CGFloat accessoryWidth = this->accessoryWidth();
  if (accessoryView_) {
    CGSize s = accessoryView_->frame().size;
    accessoryView_->setFrame({b.size.width - s.width - 16, (b.size.height - s.height) / 2, s.width, s.height});
  } else if (accessoryGlyph_) {
    CGSize s = UITableViewCellAccessoryGlyph::sizeFor(accessory_);
    // In a 320 by 44 cell the 8 by 13 chevron lands at x 296, y 15.5.
    accessoryGlyph_->setFrame({b.size.width - s.width - 16, (b.size.height - s.height) / 2, s.width, s.height});
  }
  // One device pixel: a third of a point at scale 3.
  CGFloat hairline = 1 / UIScreen::main().scale();
  separator_->setFrame({separatorInset_.left, b.size.height - hairline,
                        std::max<CGFloat>(0, b.size.width - separatorInset_.left - separatorInset_.right), hairline});
  // Views added later would cover the separator; the test avoids reordering when it is already in
  // front.
  if (subviews().back() != separator_) bringSubviewToFront(separator_);
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  // Must come before the text width below, which is read from these bounds.
  contentView_->setFrame({0, 0, b.size.width - accessoryWidth, b.size.height});
  CGFloat x = 16;
  // An image view without an image takes no room; a 24 pt wide image moves the text from x 16 to
  // 56.
  if (imageView_ && imageView_->image()) {
    CGSize s = imageView_->image()->size();
    imageView_->setFrame({x, (b.size.height - s.height) / 2, s.width, s.height});
    x += s.width + 16;
  }
  CGFloat w = contentView_->bounds().size.width - x - 16;
  if (style_ == UITableViewCellStyle::subtitle && detailTextLabel_) {
    // At a height of 44 the title spans 4 to 22 and the detail 22 to 40.
    if (textLabel_) textLabel_->setFrame({x, 4, w, b.size.height / 2 - 4});
    detailTextLabel_->setFrame({x, b.size.height / 2, w, b.size.height / 2 - 4});
  } else if (style_ == UITableViewCellStyle::value1 && detailTextLabel_) {
    if (textLabel_) textLabel_->setFrame({x, 0, w / 2, b.size.height});
    detailTextLabel_->setTextAlignment(NSTextAlignment::right);
    detailTextLabel_->setFrame({x + w / 2, 0, w / 2, b.size.height});
  } else if (textLabel_) {
    textLabel_->setFrame({x, 0, w, b.size.height});
  }
}
