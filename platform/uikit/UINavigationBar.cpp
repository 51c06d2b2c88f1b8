/*
 * Shows the top one of a stack of navigation items as a title, side items and a back button.
 * Changes to the items end in `rebuild()`, which throws away the current subviews, makes or
 * fetches those for the top item and asks for layout. `layoutSubviews()` then places them: the
 * left side first, then the right side, then the title in the room between. `title_` lives as long
 * as the bar, while `titleView_` is whichever title is on show. A tap on the back button runs
 * `goBack()`, which calls the owner's action or pops an item.
 */
#include "platform/uikit/UINavigationBar.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {
constexpr CGFloat kHeight = 44;
constexpr CGFloat kMargin = 16;     // from the bar's edges to the outer items
constexpr CGFloat kSpacing = 8;     // between neighbouring items, and around the title
constexpr CGFloat kBackInset = 8;   // the back chevron sits closer to the edge
constexpr CGFloat kChevronGap = 6;  // between the chevron and the back title

// The back chevron, a template image so that it takes the bar's tint.
std::shared_ptr<UIImage> chevron() {
  UIGraphicsImageRendererFormat format;
  // The arrow runs from the upper right through its tip at (2.5, 10.5) to the lower right. The 3
  // point stroke reaches 1.5 to either side, so the points stay at least that far inside the 13 by
  // 21 image.
  auto image = UIGraphicsImageRenderer({13, 21}, format).image([](CGContext& ctx) {
    ctx.setStrokeColor(CGColor{0, 0, 0, 1});
    ctx.setLineWidth(3);
    ctx.setLineCap(CGLineCap::round);
    ctx.setLineJoin(CGLineJoin::round);
    ctx.beginPath();
    ctx.move({11, 2});
    ctx.addLine({2.5, 10.5});
    ctx.addLine({11, 19});
    ctx.strokePath();
  });
  // As a template the black stroke serves just as a mask; without an image the button shows its
  // title alone.
  return image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr;
}

std::shared_ptr<UIButton> barButton(const std::string& title, std::shared_ptr<UIImage> image, UIFont font) {
  auto b = UIButton::button(UIButtonType::system, {0, 0, 0, kHeight});
  b->setTitle(title, UIControlStateNormal);
  if (image) b->setImage(std::move(image), UIControlStateNormal);
  b->titleLabel()->setFont(font);
  return b;
}

// Tries the intrinsic width, then `sizeThatFits` for views without one, and falls back to the
// current width when the result is not positive. That last step lets a custom view sized by its
// frame keep its width.
CGFloat widthOf(const std::shared_ptr<UIView>& v) {
  CGSize s = v->intrinsicContentSize();
  if (s.width == UIViewNoIntrinsicMetric) s = v->sizeThatFits({0, kHeight});
  return s.width > 0 ? s.width : v->bounds().size.width;
}
}  // namespace

void UINavigationBar::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setBackgroundColor(UIColor::systemBackground());
  // The label is not added here; `rebuild()` puts it in the bar when the top item has no title
  // view of its own.
  title_ = UIView::make<UILabel>();
  title_->setFont(UIFont::systemFont(17, UIFontWeight::semibold));
  title_->setTextAlignment(NSTextAlignment::center);
  title_->setTextColor(UIColor::label());
  // The hairline under the bar.
  auto hairline = CALayer::make();
  // `layoutSubviews()` finds the layer again by this name.
  hairline->setName("hairline");
  hairline->setBackgroundColor(CGColor{0, 0, 0, 0.3});
  layer()->addSublayer(hairline);
}

// One bar per Environment, made on first use and used just to hold settings. It does not call
// `applyAppearance()` itself, so making it cannot recurse.
std::shared_ptr<UINavigationBar> UINavigationBar::appearance() {
  struct Appearance {
    std::shared_ptr<UINavigationBar> bar = UIView::make<UINavigationBar>();
  };
  return Environment::current().shared<Appearance>([] { return std::make_shared<Appearance>(); })->bar;
}

void UINavigationBar::applyAppearance() {
  auto a = appearance();
  // The shared bar must not copy from itself.
  if (a.get() == this) return;
  translucent_ = a->translucent_;
  if (a->barTint_) setBarTintColor(a->barTint_);
  setTitleTextAttributes(a->titleTextAttributes_);
  // A bar tint has already set the background, so the plain background is copied just when there
  // is no tint.
  if (auto bg = a->backgroundColor(); bg && !a->barTint_) setBackgroundColor(bg);
}

void UINavigationBar::setBarTintColor(std::optional<UIColor> c) {
  barTint_ = std::move(c);
  setBackgroundColor(barTint_ ? barTint_ : std::optional(UIColor::systemBackground()));
}

void UINavigationBar::setTitleTextAttributes(std::map<std::string, std::any> attributes) {
  titleTextAttributes_ = std::move(attributes);
  // Starts from the defaults at each call, so an attribute left out, or one holding another type,
  // falls back to the standard font or colour instead of keeping the earlier one.
  UIFont font = UIFont::systemFont(17, UIFontWeight::semibold);
  UIColor color = UIColor::label();
  if (auto it = titleTextAttributes_.find(NSAttributedStringKeys::font); it != titleTextAttributes_.end())
    if (auto* f = std::any_cast<UIFont>(&it->second)) font = *f;
  if (auto it = titleTextAttributes_.find(NSAttributedStringKeys::foregroundColor); it != titleTextAttributes_.end())
    if (auto* c = std::any_cast<UIColor>(&it->second)) color = *c;
  title_->setFont(font);
  title_->setTextColor(color);
  setNeedsLayout();
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
  for (auto& item : items_)
    if (item->bar_.lock().get() == this) item->bar_.reset();
  items_.clear();
  for (auto& item : items)
    if (item) {
      // Null entries are dropped, so the rest of the class can use the items without checking.
      item->bar_ = std::static_pointer_cast<UINavigationBar>(selfView());
      items_.push_back(std::move(item));
    }
  rebuild();
}

void UINavigationBar::pushItem(std::shared_ptr<UINavigationItem> item, bool animated) {
  if (!item) return;
  auto items = items_;
  items.push_back(std::move(item));
  setItems(std::move(items), animated);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popItem(bool animated) {
  // The last item stays, so a bar that has items cannot be popped empty.
  if (items_.size() < 2) return nullptr;
  auto items = items_;
  auto top = items.back();
  items.pop_back();
  setItems(std::move(items), animated);
  return top;
}

std::shared_ptr<UIButton> UINavigationBar::backButton() const {
  return back_ && back_->superview().get() == this ? back_ : nullptr;
}

void UINavigationBar::itemsDidChange() { rebuild(); }

void UINavigationBar::goBack() {
  // The action may release the bar's last owner; this reference keeps the bar alive until it
  // returns.
  auto keep = selfView();
  if (backAction_)
    backAction_(*this);
  else
    popItem(true);
}

void UINavigationBar::rebuild() {
  checkMainThread("UINavigationBar.rebuild");
  // The old views leave before new ones are fetched, because an item can hand back the same view
  // as last time.
  for (auto& v : left_) v->removeFromSuperview();
  for (auto& v : right_) v->removeFromSuperview();
  left_.clear();
  right_.clear();
  if (titleView_) titleView_->removeFromSuperview();
  titleView_.reset();
  if (back_) back_->removeFromSuperview();
  back_.reset();

  auto top = topItem();
  if (!top) return setNeedsLayout();
  auto itemView = [](const std::shared_ptr<UIBarButtonItem>& item) {
    auto v = item->view();
    // Sets the weight by style for the bar's own buttons; a button supplied as a custom view keeps
    // its font.
    if (auto b = std::dynamic_pointer_cast<UIButton>(v); b && !item->customView())
      b->titleLabel()->setFont(UIFont::systemFont(
          17, item->style() == UIBarButtonItemStyle::done ? UIFontWeight::semibold : UIFontWeight::regular));
    return v;
  };
  // The item's own left items replace the back button unless it asks for both.
  if (auto below = backItem();
      below && !top->hidesBackButton() && (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton())) {
    // The first title found wins: the lower item's back bar button, its back button title, its own
    // title, then "Back".
    std::string title = "Back";
    if (auto item = below->backBarButtonItem(); item && item->title())
      title = *item->title();
    else if (below->backButtonTitle())
      title = *below->backButtonTitle();
    else if (below->title())
      title = *below->title();
    back_ = barButton(title, chevron(), UIFont::systemFont(17));
    // Moves the title 6 points right. The negative right inset keeps its width from shrinking, and
    // the content inset below adds 6 points so that the button is wide enough for the shift.
    back_->setTitleEdgeInsets({0, kChevronGap, 0, -kChevronGap});
    back_->setContentEdgeInsets({0, 0, 0, kChevronGap});
    back_->setAccessibilityLabel(title);
    // The bar owns the button and the button owns the action, so a strong reference would keep the
    // bar alive for good.
    std::weak_ptr<UINavigationBar> weak = std::static_pointer_cast<UINavigationBar>(selfView());
    back_->addAction(
        [weak](UIControl&) {
          if (auto self = weak.lock()) self->goBack();
        },
        UIControlEventTouchUpInside);
    addSubview(back_);
  }
  if (back_ == nullptr || top->leftItemsSupplementBackButton())
    for (auto& item : top->leftBarButtonItems()) left_.push_back(itemView(item));
  for (auto& item : top->rightBarButtonItems()) right_.push_back(itemView(item));
  for (auto& v : left_) addSubview(v);
  for (auto& v : right_) addSubview(v);
  if (auto custom = top->titleView()) {
    titleView_ = custom;
  } else {
    title_->setText(top->title());
    titleView_ = title_;
  }
  addSubview(titleView_);
  setNeedsLayout();
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const { return {size.width, kHeight}; }

void UINavigationBar::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  for (auto& l : layer()->sublayers())
    if (l->name() == "hairline") {
      // One device pixel, a third of a point at scale 3, placed just below the bar's bounds.
      CGFloat line = 1 / std::max<CGFloat>(1, UIWindow::screenScale());
      l->setFrame({0, b.size.height, b.size.width, line});
    }
  CGFloat h = std::min(b.size.height, kHeight);
  // A bar 64 tall puts its 44 point items at y 20.
  CGFloat y = b.size.height - h;  // items sit at the bar's bottom when it is taller
  // Left: the back button, then the left items; right: the right items from the edge inwards.
  CGFloat left = kMargin;
  if (back_) {
    CGFloat w = widthOf(back_);
    back_->setFrame({kBackInset, y, w, h});
    // A back button 60 wide leaves 8 + 60 + 8 = 76 as the start for what follows.
    left = kBackInset + w + kSpacing;
  }
  // Bar buttons take the bar's height; a custom view keeps its own, centred.
  auto place = [&](const std::shared_ptr<UIView>& v, CGFloat x, CGFloat w) {
    CGFloat vh = v->bounds().size.height;
    // A custom view 30 tall sits 7 points down in a 44 point row; one with no height, or too tall,
    // gets the full row.
    if (vh <= 0 || vh > h || std::dynamic_pointer_cast<UIButton>(v)) vh = h;
    v->setFrame({x, y + (h - vh) / 2, w, vh});
  };
  for (auto& v : left_) {
    CGFloat w = widthOf(v);
    place(v, left, w);
    left += w + kSpacing;
  }
  CGFloat right = b.size.width - kMargin;
  for (auto& v : right_) {
    CGFloat w = widthOf(v);
    // Runs from the edge inwards: in a bar 375 wide, a first item 40 wide sits at 319, and the
    // next must end at 311.
    right -= w;
    place(v, right, w);
    right -= kSpacing;
  }
  if (!titleView_) return;
  // The title is centred on the bar when it fits between the items, else in the room they leave.
  CGFloat room = std::max<CGFloat>(0, right - left);
  // The label is measured by its text; a custom title view keeps its own size, and is asked for
  // one if it has no width.
  CGSize want = titleView_ == title_ ? title_->intrinsicContentSize() : titleView_->bounds().size;
  if (titleView_ != title_ && want.width <= 0) want = titleView_->sizeThatFits({room, h});
  CGFloat w = std::min(want.width, room);
  CGFloat th = titleView_ == title_ ? h : std::min(h, want.height > 0 ? want.height : h);
  CGFloat x = (b.size.width - w) / 2;
  // With 76 and 311 as the limits, a title 100 wide stays centred at 137.5, but one 230 wide would
  // start at 72.5 and is moved to 76. The inner `max` keeps the upper limit from falling below the
  // lower one, which `std::clamp` requires.
  x = std::clamp(x, left, std::max(left, right - w));
  titleView_->setFrame({x, y + (h - th) / 2, w, th});
}
