/*
 * Each setter stores the new value before it calls changed(), so a bar that re-reads the item on
 * that call finds the new state. No setter compares old with new, so setting an equal value
 * notifies again.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UINavigationBar.h"

void UINavigationItem::changed() {
  // The item holds its bar weakly, so with no live bar a change is just stored.
  if (auto bar = bar_.lock()) bar->itemsDidChange();
}

void UINavigationItem::setTitle(std::optional<std::string> t) {
  title_ = std::move(t);
  changed();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> v) {
  titleView_ = std::move(v);
  changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  // The single-item setter replaces the whole list: with three left items, passing one leaves one,
  // and passing null leaves none.
  left_.clear();
  if (item) left_.push_back(std::move(item));
  changed();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
  left_ = std::move(items);
  changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  right_.clear();
  if (item) right_.push_back(std::move(item));
  changed();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
  right_ = std::move(items);
  changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  back_ = std::move(item);
  changed();
}

void UINavigationItem::setBackButtonTitle(std::optional<std::string> t) {
  backTitle_ = std::move(t);
  changed();
}

void UINavigationItem::setHidesBackButton(bool h) {
  hidesBack_ = h;
  changed();
}

void UINavigationItem::setLeftItemsSupplementBackButton(bool s) {
  supplementBack_ = s;
  changed();
}
