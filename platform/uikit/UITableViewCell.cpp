#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/NSCoder.h"

void UITableViewCell::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  if (contentView_) return;
  contentView_ = UIView::make(bounds());
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(contentView_);
}

bool UITableViewCell::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  if (!contentView_) initWithFrame(frame());
  return true;
}

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = UIView::make<UILabel>();
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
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
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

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
  if (textLabel_) textLabel_->setHighlighted(selected_ || highlighted);
}

void UITableViewCell::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  CGFloat accessoryWidth = accessoryView_                                     ? accessoryView_->frame().size.width + 16
                           : accessory_ != UITableViewCellAccessoryType::none ? 38
                                                                              : 0;
  if (accessoryView_) {
    CGSize s = accessoryView_->frame().size;
    accessoryView_->setFrame({b.size.width - s.width - 16, (b.size.height - s.height) / 2, s.width, s.height});
  }
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  contentView_->setFrame({0, 0, b.size.width - accessoryWidth, b.size.height});
  CGFloat x = 16;
  if (imageView_ && imageView_->image()) {
    CGSize s = imageView_->image()->size();
    imageView_->setFrame({x, (b.size.height - s.height) / 2, s.width, s.height});
    x += s.width + 16;
  }
  CGFloat w = contentView_->bounds().size.width - x - 16;
  if (style_ == UITableViewCellStyle::subtitle && detailTextLabel_) {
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
