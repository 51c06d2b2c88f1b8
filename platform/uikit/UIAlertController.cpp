/*
 * Builds an alert's view by hand and runs the chosen action's handler. Each change of title,
 * message or actions calls rebuild(), which does nothing until the view is loaded and then lays
 * the whole box out anew. A button's tap goes to tapAction(), which dismisses the alert if it is
 * presented and passes the handler along as part of the completion. One hook per Environment is
 * called whenever an alert has disappeared.
 */
#include "platform/uikit/UIAlertController.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/UILabel.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
struct DidDisappearExtension {
  std::function<void(UIAlertController&, bool)> run;
};
std::shared_ptr<DidDisappearExtension> didDisappearExtension() {
  return Environment::current().shared<DidDisappearExtension>([] { return std::make_shared<DidDisappearExtension>(); });
}
}  // namespace

std::shared_ptr<UIAlertController> UIAlertController::make(std::optional<std::string> title,
                                                           std::optional<std::string> message,
                                                           UIAlertControllerStyle style) {
  auto a = UIViewController::make<UIAlertController>();
  a->style_ = style;
  a->message_ = std::move(message);
  // The base class's setter is called directly, which bypasses the override and its rebuild().
  a->UIViewController::setTitle(std::move(title));
  return a;
}

void UIAlertController::setDidDisappearExtension(std::function<void(UIAlertController&, bool)> extension) {
  didDisappearExtension()->run = std::move(extension);
}

void UIAlertController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  // The function is copied out first, so the hook may replace itself through
  // setDidDisappearExtension() while it runs.
  if (auto extension = didDisappearExtension()->run) extension(*this, animated);
}

void UIAlertController::init() {
  setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
}

void UIAlertController::setTitle(std::optional<std::string> title) {
  UIViewController::setTitle(std::move(title));
  rebuild();
}

void UIAlertController::setMessage(std::optional<std::string> m) {
  message_ = std::move(m);
  rebuild();
}

void UIAlertController::setAttributedTitle(std::optional<NSAttributedString> t) {
  attributedTitle_ = std::move(t);
  rebuild();
}

void UIAlertController::setAttributedMessage(std::optional<NSAttributedString> m) {
  attributedMessage_ = std::move(m);
  rebuild();
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
  if (!action) return;
  actions_.push_back(std::move(action));
  rebuild();
}

void UIAlertController::loadView() {
  // The view must be set before rebuild(), which returns early without one.
  setView(UIView::make(UIWindow::screenBounds()));
  viewIfLoaded()->setBackgroundColor(UIColor(0, 0, 0, 0.2));
  rebuild();
}

void UIAlertController::rebuild() {
  auto root = viewIfLoaded();
  if (!root) return;
  // Walks a copy of the list, because removing a subview changes the original during the loop.
  for (auto& s : std::vector(root->subviews())) s->removeFromSuperview();
  CGRect b = root->bounds();
  CGFloat w = 270, x = (b.size.width - w) / 2;
  auto box = UIView::make({x, 0, w, 0});
  box->setBackgroundColor(UIColor::white());
  box->setAccessibilityIdentifier("alert");
  box->layer()->setCornerRadius(14);
  box->setClipsToBounds(true);
  // Each text takes the lines it needs at the alert's width, however long it is.
  CGFloat y = 20;
  bool first = true;
  // Attributed text wins over plain text when both are set. A missing text takes no room, and the
  // gap of 4 appears only between two labels.
  auto addLabel = [&](const std::optional<std::string>& text, const std::optional<NSAttributedString>& attributed,
                      UIFont font) {
    if (!text && !attributed) return;
    if (!first) y += 4;
    first = false;
    auto l = UIView::make<UILabel>();
    l->setNumberOfLines(0);
    l->setTextAlignment(NSTextAlignment::center);
    l->setFont(font);
    if (attributed)
      l->setAttributedText(*attributed);
    else
      l->setText(text);
    // Rounded up so that a fraction does not cut the last line: 20.3 becomes 21. The width is 270
    // less 16 on each side, 238.
    CGFloat h = std::ceil(l->sizeThatFits({w - 32, CGFloatGreatestFiniteMagnitude}).height);
    l->setFrame({16, y, w - 32, h});
    box->addSubview(l);
    y += h;
  };
  addLabel(title(), attributedTitle_, UIFont::systemFont(17, UIFontWeight::semibold));
  addLabel(message_, attributedMessage_, UIFont::systemFont(13));
  y += 20;
  // The buttons' closures hold the controller weakly; a strong pointer would close a cycle from
  // controller to view to button and back.
  std::weak_ptr<UIAlertController> weak = std::static_pointer_cast<UIAlertController>(selfController());
  // As the phone lays them out: two actions side by side, cancel on the left; more stack, and
  // cancel goes last.
  std::vector<std::shared_ptr<UIAlertAction>> ordered;
  for (auto& a : actions_)
    if (a->style() != UIAlertActionStyle::cancel) ordered.push_back(a);
  for (auto& a : actions_)
    if (a->style() == UIAlertActionStyle::cancel) ordered.push_back(a);
  bool sideBySide = style_ == UIAlertControllerStyle::alert && ordered.size() == 2;
  // The loops above put cancel last, so "Cancel" and "OK" arrive as OK, Cancel and are swapped to
  // bring cancel to the left.
  if (sideBySide && ordered.back()->style() == UIAlertActionStyle::cancel) std::swap(ordered[0], ordered[1]);
  if (!ordered.empty()) {
    auto separator = UIView::make({0, y, w, 0.5});
    separator->setBackgroundColor(UIColor(0.24, 0.24, 0.26, 0.29));
    box->addSubview(separator);
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    auto& action = ordered[i];
    CGRect frame = sideBySide ? CGRect{w / 2 * CGFloat(i), y, w / 2, 44} : CGRect{0, y, w, 44};
    if (i > 0) {
      auto separator = UIView::make(sideBySide ? CGRect{w / 2, y, 0.5, 44} : CGRect{0, y, w, 0.5});
      separator->setBackgroundColor(UIColor(0.24, 0.24, 0.26, 0.29));
      box->addSubview(separator);
    }
    auto button = UIButton::button(UIButtonType::system, frame);
    button->setTitle(action->title(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFont(
        17, action->style() == UIAlertActionStyle::cancel ? UIFontWeight::semibold : UIFontWeight::regular));
    if (action->style() == UIAlertActionStyle::destructive)
      button->setTitleColor(UIColor::systemRed(), UIControlStateNormal);
    button->setEnabled(action->isEnabled());
    std::weak_ptr<UIAlertAction> weakAction = action;
    button->addAction(
        [weak, weakAction](UIControl&) {
          auto self = weak.lock();
          auto a = weakAction.lock();
          if (self && a) self->tapAction(a);
        },
        UIControlEventTouchUpInside);
    box->addSubview(button);
    // Side by side, both buttons share one row, so the offset moves once, after the second. Two
    // such actions add 44, three stacked ones 132.
    if (!sideBySide || i + 1 == ordered.size()) y += 44;
  }
  // Only now is the height known, so the box is centred here: with y at 144 in a view 800 high it
  // starts at 328.
  box->setFrame({x, (b.size.height - y) / 2, w, y});
  root->addSubview(box);
}

bool UIAlertController::tapAction(const std::shared_ptr<UIAlertAction>& action) {
  // dismissing_ stays set until `finish` runs, so a second tap during the dismissal is refused and
  // one tap runs one handler.
  if (!action || !action->isEnabled() || dismissing_) return false;
  if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return false;
  dismissing_ = true;
  auto handler = action->handler();
  auto self = std::static_pointer_cast<UIAlertController>(selfController());
  // Holds the controller and the action strongly, so both survive until the handler has run. The
  // flag is cleared before the handler, which may then tap another action.
  auto finish = [self, action, handler] {
    self->dismissing_ = false;
    if (handler) handler(*action);
  };
  if (presentingViewController())
    dismiss(true, finish);
  else
    finish();
  return true;
}

// The first action with this title decides: if it is disabled the result is false, and later ones
// of the same title are not tried.
bool UIAlertController::tapAction(const std::string& title) {
  for (auto& a : actions_)
    if (a->title() == title) return tapAction(a);
  return false;
}
