/*
 * Keeps titles, colours and images per state and shows those of the current state in subviews made
 * when first needed. Setters store a value and call refresh, which fills the subviews and asks for
 * layout; a state change goes through the same refresh. Layout then puts the image first and the
 * title after it inside the content insets, using the same size helpers as the intrinsic size.
 */
#include "platform/uikit/UIButton.h"

#include "platform/uikit/NSCoder.h"

#include <algorithm>

std::shared_ptr<UILabel> UIButton::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = UIView::make<UILabel>();
    titleLabel_->setFont(UIFont::systemFont(15));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    // The phone's buttons cut a long title in the middle.
    titleLabel_->setLineBreakMode(NSLineBreakMode::byTruncatingMiddle);
    addSubview(titleLabel_);
    // A colour may have been stored before the label existed, as a system button's is, so the new
    // label takes over the current values here.
    refresh();
  }
  return titleLabel_;
}

std::shared_ptr<UIImageView> UIButton::imageView() {
  if (!imageView_) {
    imageView_ = UIView::make<UIImageView>();
    addSubview(imageView_);
    refresh();
  }
  return imageView_;
}

// Setting what a state already has changes nothing, so a button restyled at every layout pass
// does not lay itself out again.
void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
  if (auto it = titles_.find(state); it != titles_.end() && it->second == title && titleLabel_) return;
  // A null title is stored, not erased as a null colour or image is: null for highlighted shows no
  // title in that state instead of falling back to the normal one.
  titles_[state] = std::move(title);
  if (!titleLabel_) titleLabel();
  refresh();
}

std::optional<std::string> UIButton::title(unsigned state) const {
  auto t = lookup(titles_, state);
  return t ? *t : std::nullopt;
}

void UIButton::setTitleColor(std::optional<UIColor> color, unsigned state) {
  auto it = titleColors_.find(state);
  // Nothing changes when the given colour equals the stored one, or when null is given and none is
  // stored.
  if (color ? it != titleColors_.end() && it->second == *color : it == titleColors_.end()) return;
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refresh();
}

std::optional<UIColor> UIButton::titleColor(unsigned state) const { return lookup(titleColors_, state); }

UIColor UIButton::currentTitleColor() const {
  if (auto c = titleColor(state())) return *c;
  return UIColor::white();
}

void UIButton::setAttributedTitle(std::optional<NSAttributedString> title, unsigned state) {
  auto it = attributedTitles_.find(state);
  // The label check lets the first call through even when the value is unchanged, so the label
  // still gets made.
  if (titleLabel_ && (title ? it != attributedTitles_.end() && it->second == *title : it == attributedTitles_.end()))
    return;
  if (title)
    attributedTitles_[state] = *title;
  else
    attributedTitles_.erase(state);
  if (!titleLabel_) titleLabel();
  refresh();
}

std::optional<NSAttributedString> UIButton::attributedTitle(unsigned state) const {
  return lookup(attributedTitles_, state);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) {
  auto it = images_.find(state);
  if (image ? it != images_.end() && it->second == image : it == images_.end()) return;
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  if (!imageView_ && !images_.empty()) imageView();
  refresh();
}

std::shared_ptr<UIImage> UIButton::image(unsigned state) const {
  auto i = lookup(images_, state);
  return i ? *i : nullptr;
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
  auto it = backgroundImages_.find(state);
  if (image ? it != backgroundImages_.end() && it->second == image : it == backgroundImages_.end()) return;
  if (image)
    backgroundImages_[state] = std::move(image);
  else
    backgroundImages_.erase(state);
  if (!backgroundView_ && !backgroundImages_.empty()) {
    backgroundView_ = UIView::make<UIImageView>();
    // Index 0 keeps the background behind the title and image, even when they were added earlier.
    insertSubview(backgroundView_, 0);
  }
  refresh();
}

std::shared_ptr<UIImage> UIButton::backgroundImage(unsigned state) const {
  auto i = lookup(backgroundImages_, state);
  return i ? *i : nullptr;
}

void UIButton::setContentEdgeInsets(UIEdgeInsets i) {
  if (i == contentInsets_) return;
  contentInsets_ = i;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

// Title and image insets shift the pieces inside the button and are not counted in
// intrinsicContentSize, so a new layout is enough; content insets change the size as well.
void UIButton::setTitleEdgeInsets(UIEdgeInsets i) {
  if (i == titleInsets_) return;
  titleInsets_ = i;
  setNeedsLayout();
}

void UIButton::setImageEdgeInsets(UIEdgeInsets i) {
  if (i == imageInsets_) return;
  imageInsets_ = i;
  setNeedsLayout();
}

void UIButton::stateDidChange() { refresh(); }

void UIButton::refresh() {
  if (titleLabel_) {
    // An attributed title wins over the plain one, and the state's title colour is then not
    // applied.
    if (auto a = currentAttributedTitle())
      titleLabel_->setAttributedText(*a);
    else {
      titleLabel_->setText(currentTitle());
      titleLabel_->setTextColor(currentTitleColor());
    }
    // titleSize and effectiveContentInsets read this flag, so a button without text gives its
    // title no room and no padding.
    titleLabel_->setHidden(!titleLabel_->text() || titleLabel_->text()->empty());
  }
  if (imageView_) {
    imageView_->setImage(currentImage());
    // A state with an image of its own is shown as it is; dimming only stands in for a missing
    // highlighted or disabled image.
    bool dim = (isHighlighted() && adjustsHighlighted_ && !images_.count(UIControlStateHighlighted)) ||
               (!isEnabled() && adjustsDisabled_ && !images_.count(UIControlStateDisabled));
    imageView_->setAlpha(dim ? 0.5 : 1);
  }
  if (backgroundView_) backgroundView_->setImage(currentBackgroundImage());
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

// A room of 0 means no limit and gives the one-line size. A wrapping title 120 wide with a room of
// 80 becomes 80 wide and as tall as its wrapped lines.
CGSize UIButton::titleSize(CGFloat room) const {
  if (!titleLabel_ || titleLabel_->isHidden()) return {0, 0};
  CGSize one = titleLabel_->intrinsicContentSize();
  // A wrapping title is as tall as its lines at the room it gets.
  if (titleLabel_->numberOfLines() != 1 && room > 0 && room < one.width)
    return {room, titleLabel_->sizeThatFits({room, 0}).height};
  return one;
}

UIEdgeInsets UIButton::effectiveContentInsets() const {
  // Without insets of its own a classic button pads its title 6 points above and below.
  if (contentInsets_ == UIEdgeInsets{} && titleLabel_ && !titleLabel_->isHidden()) return {6, 0, 6, 0};
  return contentInsets_;
}

CGSize UIButton::imageSize() const {
  auto img = currentImage();
  return img ? img->size() : CGSize{0, 0};
}

CGRect UIButton::contentRect(const CGRect& b) const { return inset(b, effectiveContentInsets()); }

CGRect UIButton::imageRect(const CGRect& content) const {
  CGSize is = imageSize(), ts = titleSize(std::max<CGFloat>(0, content.size.width - is.width));
  CGFloat total = is.width + ts.width;
  // Image and title are centred as one block: in a content 100 wide, an image of 20 and a title of
  // 40 total 60, so the image starts at 20 and titleRect starts the title at 40.
  CGFloat x = content.origin.x + (content.size.width - total) / 2;
  if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::left ||
      contentHorizontalAlignment() == UIControlContentHorizontalAlignment::leading)
    x = content.origin.x;
  CGFloat y = content.origin.y + (content.size.height - is.height) / 2;
  return inset({x, y, is.width, is.height}, imageInsets_);
}

CGRect UIButton::titleRect(const CGRect& content) const {
  CGSize is = imageSize();
  // A title wider than the room left gets the room (its label may shrink the font to fit).
  CGFloat room = std::max<CGFloat>(0, content.size.width - is.width);
  CGSize ts = titleSize(room);
  CGFloat w = std::min(ts.width, room);
  CGFloat total = is.width + w;
  CGFloat x = content.origin.x + (content.size.width - total) / 2 + is.width;
  if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::left ||
      contentHorizontalAlignment() == UIControlContentHorizontalAlignment::leading)
    x = content.origin.x + is.width;
  // Fill gives the title all the room beside the image, so its own text alignment decides where
  // the words sit: 80 points for an image of 20 in a content of 100.
  if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::fill) {
    x = content.origin.x + is.width;
    w = room;
  }
  CGFloat y = content.origin.y + (content.size.height - ts.height) / 2;
  return inset({x, y, w, ts.height}, titleInsets_);
}

void UIButton::layoutSubviews() {
  UIControl::layoutSubviews();
  CGRect content = contentRect(bounds());
  // The background covers the whole button; content insets apply only to the image and title.
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (imageView_) imageView_->setFrame(imageRect(content));
  if (titleLabel_) titleLabel_->setFrame(titleRect(content));
}

CGSize UIButton::intrinsicContentSize() const {
  CGSize is = imageSize(), ts = titleSize();
  UIEdgeInsets in = effectiveContentInsets();
  // Widths add up while the taller piece sets the height: a 24 by 24 image and a 60 by 18 title
  // with the default padding give 84 by 36.
  return {is.width + ts.width + in.left + in.right, std::max(is.height, ts.height) + in.top + in.bottom};
}

std::optional<CGSize> UIButton::intrinsicContentSizeAtWidth(CGFloat width) const {
  // Null tells the caller that the width makes no difference, as with a hidden or one-line title.
  if (!titleLabel_ || titleLabel_->isHidden() || titleLabel_->numberOfLines() == 1) return std::nullopt;
  UIEdgeInsets in = effectiveContentInsets();
  CGSize is = imageSize();
  CGSize ts = titleSize(std::max<CGFloat>(0, width - in.left - in.right - is.width));
  // Only the height follows the given width; the width reported is still that of the unwrapped
  // title.
  return CGSize{intrinsicContentSize().width, std::max(is.height, ts.height) + in.top + in.bottom};
}

bool UIButton::initWithCoder(NSCoder& coder) { return UIControl::initWithCoder(coder); }
