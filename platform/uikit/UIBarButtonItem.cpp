/*
 * Makes the view that shows a bar item, and passes later title and image changes on to a button
 * already made.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIButton.h"

void UIBarButtonItem::setTitle(std::optional<std::string> t) {
  title_ = std::move(t);
  if (auto shown = std::dynamic_pointer_cast<UIButton>(button_)) shown->setTitle(title_, UIControlStateNormal);
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> i) {
  image_ = std::move(i);
  if (auto shown = std::dynamic_pointer_cast<UIButton>(button_)) shown->setImage(image_, UIControlStateNormal);
}

std::shared_ptr<UIView> UIBarButtonItem::view() {
  if (customView_) return customView_;
  if (!button_) {
    auto b = UIButton::button(UIButtonType::system, {0, 0, 44, 44});
    b->setTitle(title_, UIControlStateNormal);
    if (image_) b->setImage(image_, UIControlStateNormal);
    // The item owns the button and the button keeps this closure, so a strong pointer here would
    // form a cycle and neither would be freed.
    std::weak_ptr<UIBarButtonItem> weak = weak_from_this();
    b->addAction(
        [weak](UIControl&) {
          if (auto self = weak.lock()) self->sendAction();
        },
        UIControlEventTouchUpInside);
    button_ = b;
  }
  return button_;
}
