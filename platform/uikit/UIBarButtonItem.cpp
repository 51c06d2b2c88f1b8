#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIButton.h"

std::shared_ptr<UIView> UIBarButtonItem::view() {
  if (customView_) return customView_;
  if (!button_) {
    auto b = UIButton::button(UIButtonType::system, {0, 0, 44, 44});
    b->setTitle(title_, UIControlStateNormal);
    if (image_) b->setImage(image_, UIControlStateNormal);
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
