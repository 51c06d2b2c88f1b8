/*
 * Finds views by walking a window's subview tree, judges them by what is drawn at that moment, and
 * sends them touches, text and system events. Lookups rest on findAll, which collects matches
 * depth first and back to front, so taking the last match gives the front-most one. The window is
 * looked up again on each call unless one was given at construction, so results follow a change of
 * key window. Actions that need a target check it before sending anything, and they finish through
 * runUntilIdle, which drains the main run loop, lays out, and drains again. The dump methods read
 * the same tree without acting on it.
 */
#include "platform/uikit/UITestDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewState.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
// %g drops trailing zeros and keeps six significant digits: 20.0 prints as "20" and 0.5 as "0.5".
std::string number(CGFloat v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

std::string frameText(const CGRect& r) {
  return "(" + number(r.origin.x) + " " + number(r.origin.y) + "; " + number(r.size.width) + " " +
         number(r.size.height) + ")";
}

void walk(const std::shared_ptr<UIView>& v, const std::function<void(const std::shared_ptr<UIView>&, int)>& f,
          int depth = 0) {
  // A view is reported before its subviews, and later siblings after earlier ones, so the order of
  // calls is the drawing order the front-most lookups depend on.
  f(v, depth);
  // The loop runs over a copy of the list, so a callback that adds or removes subviews cannot
  // invalidate it.
  for (auto& s : std::vector(v->subviews())) walk(s, f, depth + 1);
}

// The shown views of controllers presented in `window`, alerts among them.
std::vector<std::shared_ptr<UIView>> presentedViews(const std::shared_ptr<UIWindow>& window) {
  std::vector<std::shared_ptr<UIView>> out;
  std::function<void(const std::shared_ptr<UIViewController>&)> visit =
      [&](const std::shared_ptr<UIViewController>& c) {
        if (!c) return;
        // Children are searched as well, because a presentation may start from a controller nested
        // inside a container.
        for (auto& child : c->children()) visit(child);
        auto presented = c->presentedViewController();
        if (!presented) return;
        // Reading the view only if it is loaded keeps a mere lookup from creating it. A view in
        // another window, or one not visible, covers nothing here.
        if (auto v = presented->viewIfLoaded(); v && v->window() == window && UITestDriver::isVisible(*v))
          out.push_back(v);
        // The presented controller may itself present another, even when its own view was not
        // counted.
        visit(presented);
      };
  visit(rootViewController(*window));
  return out;
}

// Whether `a` comes before `b` in the window's drawing order (depth first, back to front).
bool drawnBefore(const std::shared_ptr<UIWindow>& window, const UIView& a, const UIView& b) {
  // Counts how many of the two views have been met. With `a` first, `seen` becomes 1 and `before`
  // turns true, then `b` makes it 2. With `b` first, `a` is the second one met and `before` stays
  // false. If either is absent from the window the count never reaches 2 and the answer is false.
  int seen = 0;
  bool before = false;
  walk(window, [&](const std::shared_ptr<UIView>& v, int) {
    if (seen == 2) return;
    if (v.get() == &a) before = ++seen == 1;
    if (v.get() == &b) ++seen;
  });
  return before && seen == 2;
}
}  // namespace

// A window given at construction wins even when another is key. Without one, the key window is
// used, then the last of the others. The result can be null, so callers check it.
std::shared_ptr<UIWindow> UITestDriver::window() const {
  if (window_) return window_;
  if (auto k = UIWindow::keyWindow()) return k;
  auto all = UIWindow::windows();
  // The keyboard's window is the system's, never the one a test acts on.
  std::erase_if(all, [](auto& w) { return dynamic_cast<UIRemoteKeyboardWindow*>(w.get()) != nullptr; });
  return all.empty() ? nullptr : all.back();
}

std::optional<std::string> UITestDriver::textOf(const UIView& view) {
  if (auto* f = dynamic_cast<const UITextField*>(&view)) {
    // A secure field shows its dots, never its text.
    if (!f->text().empty()) return f->isSecureTextEntry() && f->displayLabel() ? f->displayLabel()->text() : f->text();
    // An empty field reads as its placeholder, so a search by text can find a field nobody has
    // typed into.
    return f->placeholder();
  }
  if (auto* t = dynamic_cast<const UITextView*>(&view)) return t->text();
  if (auto* b = dynamic_cast<const UIButton*>(&view)) return b->currentTitle();
  if (auto* l = dynamic_cast<const UILabel*>(&view)) return l->text();
  return std::nullopt;
}

namespace {
bool holdsText(const UIView& view) {
  return dynamic_cast<const UITextField*>(&view) || dynamic_cast<const UITextView*>(&view);
}

// The control a view's text counts for: the nearest control above it, unless a text field or
// text view lies between (their inner labels are their own business).
const UIControl* owningControl(const UIView& view) {
  // The walk starts at the superview, so a control is never its own owner and stays findable by
  // name.
  for (auto v = view.superview(); v; v = v->superview()) {
    // This test has to come before the control test: a text field is a control too, and would
    // otherwise be returned as the owner of its inner label.
    if (holdsText(*v)) return nullptr;
    if (auto* control = dynamic_cast<const UIControl*>(v.get())) return control;
  }
  return nullptr;
}

void collectLabelTexts(const UIView& view, std::vector<std::string>& out) {
  for (auto& sub : view.subviews()) {
    // A nested control or text field is skipped with everything below it, so its texts are
    // reported for itself and not for the outer control.
    if (dynamic_cast<const UIControl*>(sub.get()) || holdsText(*sub)) continue;
    // Skipping an unseen view also skips its subviews, which cannot be visible without it.
    if (!UITestDriver::isVisible(*sub)) continue;
    if (auto* label = dynamic_cast<const UILabel*>(sub.get()))
      if (auto text = label->text(); text && !text->empty()) out.push_back(*text);
    collectLabelTexts(*sub, out);
  }
}
}  // namespace

std::vector<std::string> UITestDriver::textsShown(const UIView& view) {
  std::vector<std::string> out;
  if (auto own = textOf(view); own && !own->empty()) out.push_back(*own);
  if (dynamic_cast<const UIControl*>(&view) && !holdsText(view)) collectLabelTexts(view, out);
  // A button's title can arrive twice, once from textOf and once from its title label. The first
  // occurrence is kept, so the order of the texts does not change.
  std::vector<std::string> unique;
  for (auto& text : out)
    if (std::find(unique.begin(), unique.end(), text) == unique.end()) unique.push_back(text);
  return unique;
}

std::vector<std::shared_ptr<UIView>> UITestDriver::findAllShowing(const std::string& text) const {
  // Every shown, uncovered view; a label inside a control speaks for the control.
  std::vector<std::shared_ptr<UIView>> named;
  for (auto& v : findAll(Query{}))
    if (!owningControl(*v)) named.push_back(v);
  // The exact pass runs over all candidates before case is ignored. Searching "Done" with both
  // "Done" and "DONE" on screen returns only the first; "DONE" is returned only if no view shows
  // "Done".
  for (bool exact : {true, false}) {
    std::vector<std::shared_ptr<UIView>> out;
    for (auto& v : named)
      for (auto& shown : textsShown(*v))
        if (exact ? shown == text : caseInsensitiveCompare(shown, text) == ComparisonResult::orderedSame) {
          out.push_back(v);
          // One matching text is enough; without the break a view whose texts differ only in case
          // would be listed twice.
          break;
        }
    if (!out.empty()) return out;
  }
  return {};
}

std::shared_ptr<UIView> UITestDriver::findShowing(const std::string& text) const {
  auto all = findAllShowing(text);
  return all.empty() ? nullptr : all.back();
}

bool UITestDriver::isVisible(const UIView& view) {
  auto window = view.window();
  if (!window) return false;
  // Converting to nullptr gives window coordinates, the common space in which the clips of
  // different ancestors can be compared.
  CGRect r = view.convertRectTo(view.bounds(), nullptr);
  for (const UIView* v = &view; v; v = v->superview().get()) {
    // What is drawn now: a fade under way shows its current opacity, not where it is going.
    auto layer = v->layer();
    auto drawn = layer->animationKeys().empty() ? nullptr : layer->presentationNow();
    if (drawn ? drawn->isHidden() || drawn->opacity() < 0.01 : v->isHidden() || v->alpha() < 0.01) return false;
    // A view's own clipping does not affect itself, only ancestors cut it off. The rectangle
    // shrinks at each clipping ancestor, so clips add up: a view spanning x 0 to 100 cut to 0 to
    // 40 by one ancestor is hidden by a further one spanning 60 to 100, though each alone would
    // leave part of it showing.
    if (v != &view && v->clipsToBounds()) {
      CGRect clip = v->convertRectTo(v->bounds(), nullptr);
      if (!clip.intersects(r)) return false;
      r = r.intersection(clip);
    }
  }
  // The keyboard is a window above: what lies wholly under it is not seen.
  if (auto keyboard = UIKeyboard::shared().frameOver(*window); keyboard && keyboard->contains(r)) return false;
  return true;
}

// The conditions in the query are combined: a view must pass each one that is set, and a query
// with none set returns the visible, uncovered views. Without a window the result is empty.
std::vector<std::shared_ptr<UIView>> UITestDriver::findAll(const Query& q) const {
  std::vector<std::shared_ptr<UIView>> out;
  auto w = window();
  if (!w) return out;
  auto& registry = UIClassRegistry::shared();
  walk(w, [&](const std::shared_ptr<UIView>& v, int) {
    if (q.text) {
      // A button's own title label is found as the button.
      if (auto sup = v->superview(); sup && dynamic_cast<UIButton*>(sup.get()) && dynamic_cast<UILabel*>(v.get()))
        return;
      if (auto sup = v->superview();
          sup && (dynamic_cast<UITextField*>(sup.get()) || dynamic_cast<UITextView*>(sup.get())))
        return;
      // Both sides are optional, so a view without text never equals a requested text, not even an
      // empty one.
      if (textOf(*v) != q.text) return;
    }
    if (q.className && v->className() != *q.className && !registry.isSubclass(v->className(), *q.className)) return;
    if (q.identifier && v->accessibilityIdentifier() != *q.identifier) return;
    if (q.tag && v->tag() != *q.tag) return;
    if (q.visibleOnly && !isVisible(*v)) return;
    out.push_back(v);
  });
  // A view counts as covered only if it lies outside the cover's own tree, is drawn before it, and
  // fits wholly within its rectangle. A button at y 280 to 320 under a sheet that starts at y 300
  // therefore stays in the results.
  if (!q.includeCovered) {
    auto covers = presentedViews(w);
    std::erase_if(out, [&](const std::shared_ptr<UIView>& v) {
      CGRect r = v->convertRectTo(v->bounds(), nullptr);
      for (auto& cover : covers)
        if (!v->isDescendant(*cover) && drawnBefore(w, *v, *cover) &&
            cover->convertRectTo(cover->bounds(), nullptr).contains(r))
          return true;
      return false;
    });
  }
  return out;
}

std::shared_ptr<UIView> UITestDriver::find(const Query& q) const {
  auto all = findAll(q);
  // The front-most match: the last in drawing order.
  return all.empty() ? nullptr : all.back();
}

bool UITestDriver::tap(const std::shared_ptr<UIView>& view) {
  // The touch goes to the window the view is in, which need not be the one window() returns.
  auto w = view ? view->window() : nullptr;
  if (!w) return false;
  // Pending layout has to be applied first, since the visibility check and the touch point are
  // both computed from current frames.
  layout();
  if (!isVisible(*view) || isIgnoringTouches()) return false;
  CGRect b = view->bounds();
  CGPoint p = view->convertPointTo({b.midX(), b.midY()}, nullptr);
  // The view may be partly visible while its middle is under the keyboard; the touch would then
  // land on the keyboard.
  if (auto keyboard = UIKeyboard::shared().frameOver(*w); keyboard && keyboard->contains(p)) return false;
  auto hit = w->hitTest(p);
  if (!hit) return false;
  // The finger lands on the view or inside it; or, where the view takes no touches itself (a
  // label), on the container the touch passes to. Anything else lies over it.
  bool lands = hit->isDescendant(*view);
  // Here the touch reached an ancestor of the view. That counts only if some view on the way up to
  // that ancestor has interaction switched off; otherwise something else decided the hit and the
  // tap is refused.
  if (!lands && view->isDescendant(*hit))
    for (auto v = view; v && v != hit && !lands; v = v->superview()) lands = !v->isUserInteractionEnabled();
  if (!lands) return false;
  // Began and ended are sent at one point with no clock time between them, so this is a short tap
  // and not a press.
  UIGestureRecognizer::sendTouchBegan(*w, p);
  UIGestureRecognizer::sendTouchEnded(p);
  runUntilIdle();
  return true;
}

bool UITestDriver::isIgnoringTouches() { return UIViewState::current().isIgnoringTouches(); }

// Unlike the tap on a view, this one does not check what lies at the point: true means the touch
// was sent, not that something reacted to it.
bool UITestDriver::tap(CGPoint p) {
  auto w = window();
  if (!w || isIgnoringTouches()) return false;
  layout();
  UIGestureRecognizer::sendTouchBegan(*w, p);
  UIGestureRecognizer::sendTouchEnded(p);
  runUntilIdle();
  return true;
}

// Neither this nor touchMove drains the run loop, so a test can look at the state during the
// press. Queued work waits for touchUp, touchCancel or an explicit runUntilIdle.
void UITestDriver::touchDown(CGPoint p) {
  if (auto w = window()) {
    layout();
    UIGestureRecognizer::sendTouchBegan(*w, p);
  }
}

void UITestDriver::touchMove(CGPoint p) { UIGestureRecognizer::sendTouchMoved(p); }

void UITestDriver::touchUp(CGPoint p) {
  UIGestureRecognizer::sendTouchEnded(p);
  runUntilIdle();
}

void UITestDriver::touchCancel() {
  UIGestureRecognizer::sendTouchCancelled();
  runUntilIdle();
}

void UITestDriver::showKeyboard() {
  UIKeyboard::shared().show();
  runUntilIdle();
}

void UITestDriver::hideKeyboard() {
  UIKeyboard::shared().hide();
  runUntilIdle();
}

void UITestDriver::enterBackground() {
  UIApplication::shared()->enterBackground();
  runUntilIdle();
}

void UITestDriver::enterForeground() {
  UIApplication::shared()->enterForeground();
  runUntilIdle();
}

void UITestDriver::changeDevice(const std::function<void(DeviceFacts&)>& change) {
  Environment::current().updateDevice(change);
  runUntilIdle();
}

void UITestDriver::changeContentSizeCategory(UIContentSizeCategory category) {
  // The category is set before the notification goes out, so an observer that reads the current
  // category instead of the payload gets the new value.
  setPreferredContentSizeCategory(category);
  NotificationCenter::defaultCenter().post(UIContentSizeCategoryDidChangeNotification, nullptr,
                                           {{UIContentSizeCategoryNewValueKey, category}});
  runUntilIdle();
}

void UITestDriver::swipe(CGPoint from, CGPoint delta, double seconds, int steps) {
  auto w = window();
  // At least one step is needed because the time and the distance are divided by `steps`.
  if (!w || steps < 1) return;
  layout();
  UIGestureRecognizer::sendTouchBegan(*w, from);
  for (int i = 1; i <= steps; ++i) {
    // Time passes before each move, so successive moves have different times and a speed can be
    // worked out from them. With the defaults, 0.2 seconds in 5 steps, each move comes 0.04
    // seconds after the last.
    Environment::current().clock().advance(seconds / steps);
    // Each point is computed from the start and not from the previous point, so rounding does not
    // build up and the last move lands where the touch ends. A delta of -100 in 5 steps gives -20,
    // -40, -60, -80, -100.
    UIGestureRecognizer::sendTouchMoved({from.x + delta.x * i / steps, from.y + delta.y * i / steps});
  }
  UIGestureRecognizer::sendTouchEnded({from.x + delta.x, from.y + delta.y});
  runUntilIdle();
}

// Null when nothing has focus, and also when the first responder is some other kind of view, such
// as a text view.
std::shared_ptr<UITextField> UITestDriver::firstResponderField() const {
  return std::dynamic_pointer_cast<UITextField>(UIViewState::current().firstResponder.lock());
}

bool UITestDriver::type(const std::string& text) {
  // The first responder is read once, so all characters go to the same view even if a delegate
  // moves the focus midway. True means there was a view to type into; a delegate may still have
  // refused the characters.
  auto f = firstResponderField();
  auto tv = std::dynamic_pointer_cast<UITextView>(UIViewState::current().firstResponder.lock());
  if (!f && !tv) return false;
  // A key gives a whole character: "👍🏽" is one insertion.
  for (auto& character : characters(text)) {
    if (f)
      f->insertText(character);
    else
      tv->insertText(character);
  }
  runUntilIdle();
  return true;
}

bool UITestDriver::paste(const std::string& text) {
  auto f = firstResponderField();
  auto tv = std::dynamic_pointer_cast<UITextView>(UIViewState::current().firstResponder.lock());
  if (!f && !tv) return false;
  // The view's paste reads the general pasteboard, so the text must be there first. It replaces
  // what the pasteboard held and stays there afterwards.
  UIPasteboard::general().setString(text);
  if (f)
    f->paste();
  else
    tv->paste();
  runUntilIdle();
  return true;
}

bool UITestDriver::backspace(int times) {
  auto f = firstResponderField();
  auto tv = std::dynamic_pointer_cast<UITextView>(UIViewState::current().firstResponder.lock());
  if (!f && !tv) return false;
  // A count of zero or less deletes nothing, yet still returns true if a text view or field has
  // focus.
  for (int i = 0; i < times; ++i) {
    if (f)
      f->deleteBackward();
    else
      tv->deleteBackward();
  }
  runUntilIdle();
  return true;
}

bool UITestDriver::pickDate(const std::shared_ptr<UIDatePicker>& picker, Date date) {
  if (!picker || !picker->isEnabled()) return false;
  picker->spinTo(date);
  runUntilIdle();
  return true;
}

bool UITestDriver::pick(const std::shared_ptr<UIPickerView>& picker, long row) {
  // The row is checked against the first component only; valid rows run from 0 to one less than
  // its count, so an empty picker accepts none.
  if (!picker || row < 0 || row >= picker->numberOfRows(0)) return false;
  picker->spinTo(row);
  runUntilIdle();
  return true;
}

bool UITestDriver::pressReturn() {
  auto f = firstResponderField();
  // A focused text view is not handled here and gives false.
  if (!f) return false;
  f->pressReturn();
  runUntilIdle();
  return true;
}

bool UITestDriver::scroll(const std::shared_ptr<UIScrollView>& view, CGPoint delta) {
  if (!view) return false;
  // The view is moved directly and no touches are sent, so this works even while touches are
  // ignored.
  view->scrollBy(delta);
  runUntilIdle();
  return true;
}

// Follows what is on top, preferring a presented controller to a navigation stack at each level.
// From a navigation controller whose top screen presents an alert, the path is navigation
// controller, screen, alert. A navigation controller with an empty stack is itself the result.
std::shared_ptr<UIViewController> UITestDriver::topViewController() const {
  auto w = window();
  auto c = w ? rootViewController(*w) : nullptr;
  while (c) {
    if (auto p = c->presentedViewController())
      c = p;
    else if (auto nav = std::dynamic_pointer_cast<UINavigationController>(c); nav && nav->topViewController())
      c = nav->topViewController();
    else
      break;
  }
  return c;
}

std::shared_ptr<UIAlertController> UITestDriver::topAlert() const {
  return std::dynamic_pointer_cast<UIAlertController>(topViewController());
}

bool UITestDriver::tapAlertAction(const std::string& title) {
  auto alert = topAlert();
  if (!alert || !alert->tapAction(title)) return false;
  runUntilIdle();
  // The clock moves only when told to, so the dismissal animation needs its full duration added
  // before the alert can be gone.
  advance(UIPresentationAnimationDuration);
  return true;
}

bool UITestDriver::fireAction(const std::shared_ptr<UIResponder>& target, const std::string& cls,
                              const std::string& selector, UIResponder* sender) {
  if (!target) return false;
  bool done = UIClassRegistry::shared().performAction(*target, cls, selector, sender);
  // The queue is drained whether or not the action was performed; the result reports only what the
  // registry answered.
  runUntilIdle();
  return done;
}

void UITestDriver::advance(double seconds) {
  // Moving the clock comes first, so that work which has now come due is run by the drain after
  // it.
  Environment::current().clock().advance(seconds);
  runUntilIdle();
}

void UITestDriver::runUntilIdle() {
  Environment::current().mainRunLoop().runUntilIdle();
  layout();
  // Layout can queue new work on the main run loop, so a second drain is needed.
  Environment::current().mainRunLoop().runUntilIdle();
}

bool UITestDriver::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  bool ok = Environment::current().mainRunLoop().runUntil(condition, timeoutSeconds);
  // Layout also runs after a timeout, so frames are current when a test inspects why the condition
  // never held.
  layout();
  return ok;
}

void UITestDriver::step() { Environment::current().mainRunLoop().step(); }

void UITestDriver::layout() {
  UIView::runLayoutPass();
  if (auto w = window()) w->layoutIfNeeded();
}

std::string UITestDriver::dumpViews() const {
  std::ostringstream out;
  auto w = window();
  if (!w) return "";
  // Hidden views are listed too and marked as such, which lets the dump explain why a lookup did
  // not find one. Frames here are relative to the superview.
  walk(w, [&](const std::shared_ptr<UIView>& v, int depth) {
    out << std::string(size_t(depth) * 2, ' ') << v->className() << " " << frameText(v->frame());
    if (auto t = textOf(*v)) out << " \"" << *t << "\"";
    if (v->isHidden()) out << " hidden";
    if (v->alpha() < 1) out << " alpha=" << number(v->alpha());
    if (v->tag()) out << " tag=" << v->tag();
    if (!v->accessibilityIdentifier().empty()) out << " id=" << v->accessibilityIdentifier();
    out << "\n";
  });
  return out.str();
}

std::string UITestDriver::dumpControllers() const {
  std::ostringstream out;
  auto w = window();
  std::function<void(const std::shared_ptr<UIViewController>&, int, const char*)> show =
      [&](const std::shared_ptr<UIViewController>& c, int depth, const char* how) {
        out << std::string(size_t(depth) * 2, ' ') << how << c->className() << (c->isAppeared() ? "" : " (not shown)")
            << "\n";
        for (auto& child : c->children()) show(child, depth + 1, "child ");
        // The check on the presenter lists a presentation only under the controller that made it,
        // even if others in the hierarchy report the same one.
        if (auto p = c->presentedViewController(); p && p->presentingViewController() == c)
          show(p, depth + 1, "presents ");
      };
  if (w)
    if (auto root = rootViewController(*w)) show(root, 0, "root ");
  return out.str();
}

std::string UITestDriver::dumpLog() const {
  std::ostringstream out;
  for (auto& r : OSLog::records()) out << "[" << r.subsystem << ":" << r.category << "] " << r.message << "\n";
  return out.str();
}

std::string UITestDriver::dumpAnimations() const {
  std::ostringstream out;
  auto w = window();
  if (!w) return "";
  walk(w, [&](const std::shared_ptr<UIView>& v, int) {
    for (auto& key : v->layer()->animationKeys()) {
      auto a = v->layer()->animation(key);
      if (!a) continue;
      out << v->className() << " " << key << " " << number(a->duration()) << "s\n";
    }
  });
  return out.str();
}

std::string UITestDriver::dumpControls() const {
  std::ostringstream out;
  // The default query leaves out hidden and covered controls, so this lists what a test could
  // find, unlike dumpViews. Frames are in window coordinates and can be used to pick a touch
  // point.
  for (auto& v : findAll(Query{})) {
    auto* control = dynamic_cast<const UIControl*>(v.get());
    if (!control) continue;
    out << v->className();
    if (!v->accessibilityIdentifier().empty()) out << " id=" << v->accessibilityIdentifier();
    out << " " << frameText(v->convertRectTo(v->bounds(), nullptr));
    for (auto& text : textsShown(*v)) out << " \"" << text << "\"";
    if (!control->isEnabled()) out << " disabled";
    out << "\n";
  }
  return out.str();
}

std::string UITestDriver::dump() const {
  return "views:\n" + dumpViews() + "controls:\n" + dumpControls() + "controllers:\n" + dumpControllers() +
         "animations:\n" + dumpAnimations() + "log:\n" + dumpLog();
}
