/*
 * Implements responders, the view tree, geometry, constraints, layout and drawing over one CALayer
 * for each view. Many setters compare with the current value and, on a change, mark the view or
 * raise a shared counter, then ask UIViewState for a pass. A layout pass updates constraints from
 * the leaves up, then lays out from the top down, copying the engine's frames into subviews. The
 * first responder, the windows and the pass counters live in UIViewState::current(), shared by the
 * views. The layer must be attached before geometry is used, because frame and bounds are read
 * from it.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/LayoutEngine.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewState.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>

// ---- Responder ----

CGPoint UITouch::location(const UIView* in) const {
  // No view means the window's own coordinates. Otherwise the point is taken down from the root of
  // the view's tree.
  if (!in) return locationInWindow;
  return in->convertPointFrom(locationInWindow, nullptr);
}

CGPoint UITouch::previousLocation(const UIView* in) const {
  if (!in) return previousLocationInWindow;
  return in->convertPointFrom(previousLocationInWindow, nullptr);
}

bool UIResponder::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  auto& st = UIViewState::current();
  if (auto old = st.firstResponder.lock(); old && old.get() != this) {
    // The keyboard stays up while it passes from one input to the next.
    auto& keyboard = UIKeyboard::shared();
    keyboard.beginHandOff();
    bool resigned = old->resignFirstResponder();
    // Ended before the answer is looked at, so a refusal does not leave the hand-off open. On a
    // refusal the old responder keeps its status and this one gets nothing.
    keyboard.endHandOff();
    if (!resigned) return false;
  }
  st.firstResponder = weak_from_this();
  return true;
}

bool UIResponder::resignFirstResponder() {
  auto& st = UIViewState::current();
  // Cleared only while this object still holds the status, so a late call cannot take it from a
  // successor. The base version agrees to resign; subclasses may refuse by returning false.
  if (st.firstResponder.lock().get() == this) st.firstResponder.reset();
  return true;
}

bool UIResponder::isFirstResponder() const { return UIViewState::current().firstResponder.lock().get() == this; }

void UIResponder::touchesBegan(const UITouches& t) {
  // A touch nobody overrides climbs the chain one responder at a time and is dropped where the
  // chain ends.
  if (auto n = nextResponder()) n->touchesBegan(t);
}
void UIResponder::touchesMoved(const UITouches& t) {
  if (auto n = nextResponder()) n->touchesMoved(t);
}
void UIResponder::touchesEnded(const UITouches& t) {
  if (auto n = nextResponder()) n->touchesEnded(t);
}
void UIResponder::touchesCancelled(const UITouches& t) {
  if (auto n = nextResponder()) n->touchesCancelled(t);
}

// ---- Creation ----

namespace {

std::string demangledClassName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // On failure the demangler gives null and the raw type name is used. Its buffer comes from
  // malloc, so it is copied into the string first and then released with free, which accepts null.
  std::string full = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop the qualifiers outside template arguments: "app::(anonymous namespace)::Cell" is "Cell".
  size_t start = 0;
  int depth = 0;
  // "app::Box<ns::Item>" gives "Box<ns::Item>": the first "::" moves start to 5, while the second
  // is met at depth 1 and passed over. The depth changes before the test, so brackets of an
  // anonymous namespace count as nested too.
  for (size_t i = 0; i < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

}  // namespace

// Asked for every class registered at each start and for every object an interface file makes:
// demangled once a type.
std::string UIClassNameOf(const std::type_info& type) {
  static std::mutex mutex;
  static std::unordered_map<std::type_index, std::string> names;
  // The table is shared by the whole process, so the lock covers both the search and the
  // insertion. The caller gets a copy of the name and needs no lock to use it.
  std::lock_guard lock(mutex);
  auto found = names.find(std::type_index(type));
  if (found == names.end()) found = names.emplace(std::type_index(type), demangledClassName(type)).first;
  return found->second;
}

void UIView::checkMainThread(const char* what) { Thread::checkMainThread(what); }

UIView::~UIView() {
  // A view may outlive its environment, and then there is nothing to tidy. The state is also not
  // created just for this. The tables are keyed by address, so an entry left behind could be taken
  // for that of a later view at the same address.
  if (!Environment::hasCurrent()) return;
  if (auto st = Environment::current().sharedIfMade<UIViewState>()) {
    st->lastDrawOperations.erase(this);
    st->engines.erase(this);
    st->viewOwners.erase(this);
  }
  for (auto& s : subviews_) s->superview_.reset();
}

void UIView::attachLayer() {
  // A subclass may supply its own layer; null falls back to a plain one. This needs selfView for
  // the delegate, so it cannot run from the constructor. displaySubtree later tells a view's layer
  // from a bare one by that delegate.
  layer_ = makeBackingLayer();
  if (!layer_) layer_ = CALayer::make();
  layer_->setDelegate(std::static_pointer_cast<CALayerDelegate>(selfView()));
  layer_->setContentsScale(UIWindow::screenScale());
}

void UIView::initWithFrame(CGRect frame) { setFrame(frame); }

bool UIView::initWithCoder(NSCoder& coder) {
  // The call is virtual, so a subclass that builds its parts in initWithFrame has them ready when
  // the attributes arrive.
  initWithFrame({});
  // The file's attributes land before a subclass's own coder set-up, which may read them.
  coder.applyStandardAttributes(*this);
  return true;
}

// The leading :: picks the free function; the plain name would find the members of this class.
void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& g) { ::addGestureRecognizer(*this, g); }
void UIView::removeGestureRecognizer(const UIGestureRecognizer& g) {
  checkMainThread("UIView.removeGestureRecognizer");
  ::removeGestureRecognizer(*this, g);
}
std::vector<std::shared_ptr<UIGestureRecognizer>> UIView::gestureRecognizers() const {
  return ::gestureRecognizers(*this);
}
void UIView::addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g) {
  checkMainThread("UIView.addGestureRecognizer");
  ::addGestureRecognizer(view, g);
}
void UIView::removeGestureRecognizer(UIView& view, const UIGestureRecognizer& g) { ::removeGestureRecognizer(view, g); }
std::vector<std::shared_ptr<UIGestureRecognizer>> UIView::gestureRecognizers(const UIView& view) {
  return ::gestureRecognizers(view);
}

// ---- Geometry ----

CGRect UIView::frame() const { return layer_->frame(); }

void UIView::setFrame(const CGRect& f) {
  checkMainThread("UIView.setFrame");
  // A negative size is turned into the same rectangle with a positive one; a null rectangle is
  // ignored.
  CGRect r = f.standardized();
  if (r.isNull()) return;
  // Through the two setters the platform itself calls, so overrides see every change.
  CGPoint anchor = layer_->anchorPoint();
  // The bounds origin is kept, so a scrolled view stays scrolled. With the anchor in the middle,
  // the frame {10, 20, 100, 40} gives the size 100 by 40 and the centre (60, 40). Under a
  // transform the frame is only the box around the turned view, so the size is left alone and just
  // the centre moves.
  if (transform_.isIdentity()) {
    setBounds({bounds().origin, r.size});
    setCenter({r.origin.x + anchor.x * r.size.width, r.origin.y + anchor.y * r.size.height});
  } else {
    setCenter({r.midX(), r.midY()});
  }
}

void UIView::setBounds(const CGRect& b) {
  checkMainThread("UIView.setBounds");
  CGRect old = layer_->bounds();
  if (b == old) return;
  // Recorded before the layer changes, while the old value is still the current one.
  recordAnimation("bounds", old, b);
  layer_->setBounds(b);
  if (b.size != old.size) {
    // Subviews are stretched by mask first, so the layout asked for next starts from the adjusted
    // frames.
    if (autoresizesSubviews_) resizeSubviews(old.size);
    setNeedsLayout();
    // A view placed by constraints receives its size from the engine, so that size is no news to
    // it. The size of a root or of a view placed by mask is something the engine works from, and
    // must be noted.
    if (translatesMask_ || !superview()) noteEngineChange();
  }
  // Subviews' frames are in bounds coordinates: a new origin moves what the engine placed.
  if (b.origin != old.origin) noteEngineChange();
}

void UIView::setCenter(CGPoint c) {
  checkMainThread("UIView.setCenter");
  CGPoint old = layer_->position();
  if (c == old) return;
  recordAnimation("position", old, c);
  layer_->setPosition(c);
  // Moving changes nothing inside the view, so no layout is asked for here. The engine is told
  // only when the position was not its own result.
  if (translatesMask_) noteEngineChange();
}

void UIView::setTransform(const CGAffineTransform& t) {
  checkMainThread("UIView.setTransform");
  if (t == transform_) return;
  recordAnimation("transform", CATransform3DMakeAffineTransform(transform_), CATransform3DMakeAffineTransform(t));
  // Neither layout nor the engine is told, since the engine's frames are applied as bounds and
  // centre, which a transform leaves as they are.
  transform_ = t;
  layer_->setAffineTransform(t);
}

void UIView::resizeSubviews(CGSize oldSize) {
  CGSize now = bounds().size;
  CGFloat dw = now.width - oldSize.width, dh = now.height - oldSize.height;
  // Walked over a copy, because setFrame reaches overridable setters that may change the subview
  // list.
  for (auto& s : std::vector(subviews_)) {
    unsigned m = s->autoresizingMask_;
    if (m == UIViewAutoresizingNone || !s->translatesMask_) continue;
    CGRect f = s->frame();
    auto share = [](CGFloat delta, bool a, bool b, bool c, CGFloat sa, CGFloat sb, CGFloat sc, CGFloat& da,
                    CGFloat& db) {
      // The change is spread over the flexible parts in proportion to their sizes.
      CGFloat total = (a ? sa : 0) + (b ? sb : 0) + (c ? sc : 0);
      int count = int(a) + int(b) + int(c);
      if (count == 0) return;
      // With nothing to be in proportion to, the parts share equally: a change of 30 over two
      // flexible parts of size 0 gives 15 each. The third part is not returned, as it is what
      // remains once the first two are known.
      auto part = [&](bool flex, CGFloat size) { return !flex ? 0 : total > 0 ? delta * size / total : delta / count; };
      da = part(a, sa);
      db = part(b, sb);
      (void)sc;
    };
    // Take a superview growing from 100 to 150 and a subview at 20, 60 wide, with flexible width
    // and right margin. The flexible sizes are 60 and 20, so the width gains 50 * 60 / 80 = 37.5
    // and becomes 97.5. The left edge stays at 20 and the right margin ends at 32.5.
    CGFloat dLeft = 0, dWidth = 0, dTop = 0, dHeight = 0;
    share(dw, m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
          m & UIViewAutoresizingFlexibleRightMargin, f.minX(), f.width(), oldSize.width - f.maxX(), dLeft, dWidth);
    share(dh, m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
          m & UIViewAutoresizingFlexibleBottomMargin, f.minY(), f.height(), oldSize.height - f.maxY(), dTop, dHeight);
    s->setFrame({f.minX() + dLeft, f.minY() + dTop, f.width() + dWidth, f.height() + dHeight});
  }
}

// ---- Looks ----

void UIView::setAlpha(CGFloat a) {
  checkMainThread("UIView.setAlpha");
  // Narrowed to the layer's own precision before comparing. As a double, 0.1 would differ from the
  // stored float each time and count as a change.
  float value = float(a);
  if (value == layer_->opacity()) return;
  recordAnimation("opacity", double(layer_->opacity()), double(value));
  layer_->setOpacity(value);
}

void UIView::setHidden(bool hidden) {
  checkMainThread("UIView.setHidden");
  if (hidden == layer_->isHidden()) return;
  layer_->setHidden(hidden);
  // A stack view leaves hidden arranged views out of its arrangement.
  if (auto s = superview()) {
    s->noteEngineChange();
    s->setNeedsLayout();
  }
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
  checkMainThread("UIView.setBackgroundColor");
  if (color == backgroundColor_) return;
  // The layer takes fixed colours, so a colour that depends on the traits is resolved here. The
  // unresolved one is kept in backgroundColor_ and resolved again in traitsMayHaveChanged.
  auto traits = traitCollection();
  std::optional<CGColor> from =
      backgroundColor_ ? std::optional(backgroundColor_->resolvedColor(traits).cgColor()) : std::nullopt;
  std::optional<CGColor> to = color ? std::optional(color->resolvedColor(traits).cgColor()) : std::nullopt;
  // Having no colour animates as fully transparent, though the layer itself is given none.
  recordAnimation("backgroundColor", from ? CAValue(*from) : CAValue(CGColor{0, 0, 0, 0}),
                  to ? CAValue(*to) : CAValue(CGColor{0, 0, 0, 0}));
  backgroundColor_ = std::move(color);
  layer_->setBackgroundColor(to);
}

UIColor UIView::tintColor() const {
  for (const UIView* v = this; v; v = v->superview().get())
    if (v->tintColor_) return *v->tintColor_;
  return UIColor::systemBlue();
}

void UIView::setTintColor(std::optional<UIColor> color) {
  checkMainThread("UIView.setTintColor");
  if (color == tintColor_) return;
  tintColor_ = std::move(color);
  // Only views whose effective tint changed are told: a subview with a tint of its own ends the
  // walk for its whole branch.
  std::function<void(UIView&)> tell = [&](UIView& v) {
    v.tintColorDidChange();
    for (auto& s : v.subviews_)
      if (!s->tintColor_) tell(*s);
  };
  tell(*this);
}

void UIView::setContentMode(UIViewContentMode m) {
  checkMainThread("UIView.setContentMode");
  if (m == contentMode_) return;
  contentMode_ = m;
  setNeedsDisplay();
}

void UIView::setMaskView(std::shared_ptr<UIView> mask) {
  checkMainThread("UIView.setMaskView");
  // The view keeps the mask alive; the layer is given just the mask's layer.
  mask_ = std::move(mask);
  layer_->setMask(mask_ ? mask_->layer_ : nullptr);
}

// ---- Tree ----

std::shared_ptr<UIWindow> UIView::window() const { return window_.lock(); }

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) { insertSubviewAt(view, index); }

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // A sibling that is not a subview here puts the new view on top.
  insertSubviewAt(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // Here an unknown sibling puts the new view at the very back.
  insertSubviewAt(view, it == subviews_.end() ? 0 : size_t(it - subviews_.begin()));
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index) {
  checkMainThread("UIView.insertSubviewAt");
  // Besides null, this turns down the view itself and its ancestors, which would close the tree
  // into a ring. Nothing is changed or reported.
  if (!view || view.get() == this || isDescendant(*view)) return;
  auto self = selfView();
  if (view->superview().get() == this) {
    // Moving within the same parent: reorder only, no move hooks.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t old = size_t(it - subviews_.begin());
    subviews_.erase(it);
    // The index was meant for the list before the view came out, so places after it shift by one.
    // In A, B, C, moving A to 2 becomes 1 and gives B, A, C.
    if (index > old) --index;
    index = std::min(index, subviews_.size());
    if (index == old) {
      // Already where it goes (a view that adds its subview again at every layout): an equal
      // value, so nothing changes and nothing is marked.
      subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
      return;
    }
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    // The layer is taken out and put back, so that the layer order follows the subview order.
    view->layer_->removeFromSuperlayer();
    if (index > 0)
      layer_->insertSublayerAbove(view->layer_, subviews_[index - 1]->layer_);
    else if (subviews_.size() > 1)
      layer_->insertSublayerBelow(view->layer_, subviews_[1]->layer_);
    else
      layer_->addSublayer(view->layer_);
    setNeedsLayout();
    return;
  }
  auto newWindow = window();
  view->willMoveToSuperview(self);
  // A move between parents in the same window calls no window hooks. The hooks that announce the
  // move all run before the tree is touched, so they still see the old superview and window.
  if (view->window() != newWindow) {
    std::function<void(UIView&)> tell = [&](UIView& v) {
      v.willMoveToWindow(newWindow);
      for (auto& s : v.subviews_) tell(*s);
    };
    tell(*view);
  }
  if (auto old = view->superview()) {
    old->willRemoveSubview(view);
    // Done while the old superview is still linked, because the search for constraints above the
    // view starts from it.
    view->dropConstraintsLeaving(*view);
    auto& list = old->subviews_;
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
    old->setNeedsLayout();
  }
  // Limited only now, since the hooks above may have changed the list.
  index = std::min(index, subviews_.size());
  // The layer goes just above the layer of the subview now below it.
  std::shared_ptr<CALayer> below = index > 0 ? subviews_[index - 1]->layer_ : nullptr;
  subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
  view->superview_ = self;
  // The neighbour's layer may have been moved to another parent by hand; then the next subview's
  // layer, or the end of the list, decides the place.
  if (below && below->superlayer() == layer_)
    layer_->insertSublayerAbove(view->layer_, below);
  else if (index + 1 < subviews_.size())
    layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_);
  else
    layer_->addSublayer(view->layer_);
  // List, superview and layer are in place before the hooks run, so those hooks see a finished
  // tree. The order is window, then superview, then the new parent's didAddSubview.
  view->moveToWindow(newWindow);
  view->didMoveToSuperview();
  didAddSubview(view);
  noteEngineChange();
  setNeedsLayout();
  view->setNeedsLayout();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
  // Only moves what is already a subview; a view from elsewhere is left where it is.
  if (view && view->superview().get() == this) insertSubviewAt(view, subviews_.size());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
  if (view && view->superview().get() == this) insertSubviewAt(view, 0);
}

void UIView::exchangeSubview(size_t a, size_t b) {
  checkMainThread("UIView.exchangeSubview");
  if (a >= subviews_.size() || b >= subviews_.size() || a == b) return;
  auto va = subviews_[a], vb = subviews_[b];
  insertSubviewAt(va, b);
  insertSubviewAt(vb, a);
}

void UIView::removeFromSuperview() {
  checkMainThread("UIView.removeFromSuperview");
  auto parent = superview();
  if (!parent) return;
  // The parent's list may hold the last reference, so this one keeps the view alive until the end.
  auto self = selfView();
  parent->willRemoveSubview(self);
  willMoveToSuperview(nullptr);
  if (window()) {
    std::function<void(UIView&)> tell = [&](UIView& v) {
      v.willMoveToWindow(nullptr);
      for (auto& s : v.subviews_) tell(*s);
    };
    tell(*this);
  }
  // Must come before superview_ is reset, or constraints held by the ancestors would not be found.
  dropConstraintsLeaving(*this);
  auto& list = parent->subviews_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  layer_->removeFromSuperlayer();
  superview_.reset();
  moveToWindow(nullptr);
  didMoveToSuperview();
  parent->noteEngineChange();
  parent->setNeedsLayout();
}

bool UIView::isDescendant(const UIView& of) const {
  // The walk starts at the view itself, so a view counts as its own descendant. insertSubviewAt
  // and endEditing rely on that.
  for (const UIView* v = this; v; v = v->superview().get())
    if (v == &of) return true;
  return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
  // The view itself comes first, then each branch in depth, and the first match ends the search.
  if (tag_ == tag) return selfView();
  for (auto& s : subviews_)
    if (auto found = s->viewWithTag(tag)) return found;
  return nullptr;
}

void UIView::moveToWindow(const std::shared_ptr<UIWindow>& w) {
  if (window_.lock() == w) return;
  // The whole subtree knows its window before anyone is told, then the hooks run top-down.
  std::vector<UIView*> moved;
  std::function<void(UIView&)> set = [&](UIView& v) {
    v.window_ = w;
    moved.push_back(&v);
    for (auto& s : v.subviews_) set(*s);
  };
  set(*this);
  std::vector<std::shared_ptr<UIView>> keep;
  // The hooks below may take views out of the tree, so each moved view is held until all have been
  // told.
  for (UIView* v : moved) keep.push_back(v->selfView());
  // Appearance comes before didMoveToWindow, so a hook finds the styled view and its own settings
  // are not overwritten.
  if (w)
    for (auto& v : keep) v->applyAppearance();
  for (auto& v : keep) v->didMoveToWindow();
  if (!w) {
    // A first responder that leaves the window gives up its status, and the keyboard goes with it.
    auto& st = UIViewState::current();
    if (auto first = std::dynamic_pointer_cast<UIView>(st.firstResponder.lock());
        first && std::find(keep.begin(), keep.end(), first) != keep.end()) {
      first->resignFirstResponder();
      // Refusing to resign does not help a view that has left the window: its status is taken
      // anyway. The keyboard goes only if no other responder has taken over meanwhile.
      if (first->isFirstResponder()) st.firstResponder.reset();
      if (!st.firstResponder.lock()) UIKeyboard::shared().hide();
    }
    return;
  }
  for (auto& v : keep) v->traitsMayHaveChanged(v->lastTraits_);
  // A mark set outside a window schedules no pass, so views marked earlier ask for theirs now.
  for (auto& v : keep)
    if (v->needsLayout_) UIViewState::current().schedulePass();
}

void UIView::traitsMayHaveChanged(const std::optional<UITraitCollection>& previousRef) {
  auto previous = previousRef;  // callers pass our own last traits, which change below
  auto now = traitCollection();
  // A view with no earlier traits goes on in any case, so it resolves its colour and is told once
  // at the start.
  if (previous && *previous == now) return;
  lastTraits_ = now;
  if (backgroundColor_) layer_->setBackgroundColor(backgroundColor_->resolvedColor(now).cgColor());
  traitCollectionDidChange(previous);
  setNeedsDisplay();
}

// ---- Coordinates ----

CGAffineTransform UIView::transformToSuperview() const {
  // For bounds {0, 0, 100, 40}, the anchor in the middle and the centre (60, 40), the point (0, 0)
  // becomes (-50, -20) and then (10, 20), the frame's corner. Subtracting the bounds origin is
  // what makes scrolling move the content.
  CGRect b = bounds();
  CGPoint a = layer_->anchorPoint();
  CGPoint c = center();
  // Bounds point -> relative to the anchor -> transformed -> placed at the centre.
  return CGAffineTransform::makeTranslation(-b.origin.x - a.x * b.size.width, -b.origin.y - a.y * b.size.height)
      .concatenating(transform_)
      .concatenating(CGAffineTransform::makeTranslation(c.x, c.y));
}

CGPoint UIView::convertPointTo(CGPoint p, const UIView* to) const {
  // Climbs until the target is met. If it is not an ancestor, the point ends in root coordinates
  // and is taken down to the target from there, which supposes that both views hang under the same
  // root. A null target asks for the root coordinates themselves.
  for (const UIView* v = this; v; v = v->superview().get()) {
    if (v == to) return p;
    if (!v->superview()) break;
    p = applying(p, v->transformToSuperview());
  }
  if (!to) return p;
  return to->convertPointFrom(p, nullptr);
}

CGPoint UIView::convertPointFrom(CGPoint p, const UIView* from) const {
  if (from) p = from->convertPointTo(p, nullptr);
  std::vector<const UIView*> chain;
  // The chain is gathered upwards but applied from the top down, undoing one superview's transform
  // at a time. The root is left out, because the point is already in its coordinates.
  for (const UIView* v = this; v->superview(); v = v->superview().get()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = applying(p, (*it)->transformToSuperview().inverted());
  return p;
}

CGRect UIView::convertRectTo(const CGRect& r, const UIView* to) const {
  CGRect s = r.standardized();
  // All four corners are converted, since a rotation can make any of them the outermost. The
  // result is the box around them: 10 by 20 turned a quarter becomes 20 by 10.
  CGPoint pts[4] = {convertPointTo({s.minX(), s.minY()}, to), convertPointTo({s.maxX(), s.minY()}, to),
                    convertPointTo({s.minX(), s.maxY()}, to), convertPointTo({s.maxX(), s.maxY()}, to)};
  // Starting from the null rectangle keeps the origin out of the union; a zero rectangle would
  // pull (0, 0) in.
  CGRect out = CGRect::null();
  for (auto& p : pts) out = out.unionWith({p, {0, 0}});
  return out;
}

CGRect UIView::convertRectFrom(const CGRect& r, const UIView* from) const {
  CGRect s = r.standardized();
  CGPoint pts[4] = {convertPointFrom({s.minX(), s.minY()}, from), convertPointFrom({s.maxX(), s.minY()}, from),
                    convertPointFrom({s.minX(), s.maxY()}, from), convertPointFrom({s.maxX(), s.maxY()}, from)};
  CGRect out = CGRect::null();
  for (auto& p : pts) out = out.unionWith({p, {0, 0}});
  return out;
}

bool UIView::pointInside(CGPoint point) const { return bounds().contains(point); }

std::shared_ptr<UIView> UIView::hitTest(CGPoint point) {
  // Any of these shuts out the whole branch, so a subview reaching outside its superview's bounds
  // gets no touches there.
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(point)) return nullptr;
  // Later subviews lie on top, so the search goes backwards and the front one wins. The view
  // answers for itself only when no subview does.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    CGPoint local = applying(point, (*it)->transformToSuperview().inverted());
    if (auto hit = (*it)->hitTest(local)) return hit;
  }
  return selfView();
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
  // The shared state may name another responder to come before the superview.
  if (auto o = UIViewState::current().nextResponderFor(this)) return o;
  return superview();
}

// ---- Layout ----

void UIView::setNeedsLayout() {
  checkMainThread("UIView.setNeedsLayout");
  auto& st = UIViewState::current();
  if (st.passDepth == 0) {
    // Something outside layout changed: a stopped feedback loop gets another chance.
    feedbackStopped_ = false;
    feedbackPasses_ = 0;
    st.internalPasses = 0;
  }
  // Remembers whether the view marked itself from its own layoutSubviews, which layoutSubtree
  // counts as feedback. A mark from outside a pass clears it; one made by another view during a
  // pass leaves it as it was.
  if (inOwnLayout_)
    markedDuringLayout_ = true;
  else if (st.passDepth == 0)
    markedDuringLayout_ = false;
  needsLayout_ = true;
  // Outside a window only the mark remains; moveToWindow schedules the pass later.
  if (window()) st.schedulePass();
}

void UIView::setNeedsUpdateConstraints() {
  checkMainThread("UIView.setNeedsUpdateConstraints");
  needsUpdateConstraints_ = true;
  // A constraint pass lays nothing out by itself: the frames its new constants move mark their
  // superviews, so a request that ends in equal constants ends there (a view may ask for one from
  // its own layout without looping).
  auto& st = UIViewState::current();
  if (st.passDepth == 0) st.internalPasses = 0;
  if (window()) st.schedulePass();
}

void UIView::updateConstraintsIfNeeded() { updateConstraintsSubtree(); }

void UIView::updateConstraintsSubtree() {
  // Subviews go first, so a view's updateConstraints runs when those below it have settled. The
  // flag is cleared before the call, so a request made inside it lasts until the next round.
  for (auto& s : std::vector(subviews_)) s->updateConstraintsSubtree();
  if (!needsUpdateConstraints_) return;
  needsUpdateConstraints_ = false;
  updateConstraints();
}

// Solves nothing here: a change that bears on constraints just raises one shared number.
void UIView::noteEngineChange() { ++UIViewState::current().engineGeneration; }

void UIView::applyEngineFrames() {
  // When no subview is placed by constraints the engine is not asked at all.
  bool any = std::any_of(subviews_.begin(), subviews_.end(), [](auto& s) { return !s->translatesMask_; });
  if (!any) return;
  UIView* root = this;
  while (root->superview()) root = root->superview().get();
  // Asked for at the root, because constraints may join views from different branches.
  auto& result = UIViewState::current().engineFor(*root);
  for (auto& s : std::vector(subviews_)) {
    if (s->translatesMask_) continue;
    auto it = result.frames.find(s.get());
    // A view the engine has no frame for keeps the one it has.
    if (it == result.frames.end()) continue;
    CGRect f = it->second;
    // Set as bounds and centre rather than through setFrame, so the size arrives even under a
    // transform. Keeping the origin also avoids the change note that setBounds gives for a new
    // one.
    s->setBounds({s->bounds().origin, f.size});
    CGPoint a = s->layer_->anchorPoint();
    s->setCenter({f.origin.x + a.x * f.size.width, f.origin.y + a.y * f.size.height});
  }
  for (auto& g : guides_) {
    auto it = result.guides.find(g.get());
    if (it != result.guides.end()) g->layoutFrame_ = it->second;
  }
}

void UIView::layoutSubviews() { applyEngineFrames(); }

void UIView::layoutIfNeeded() {
  checkMainThread("UIView.layoutIfNeeded");
  auto& st = UIViewState::current();
  UIView* start = this;
  // Ends at the highest marked ancestor, or at this view if none is marked. A marked ancestor must
  // go first, since its layout may still change the frame of the view asked about.
  for (UIView* v = this; v; v = v->superview().get())
    if (v->needsLayout_) start = v;
  UIView* root = this;
  while (root->superview()) root = root->superview().get();
  auto keep = root->selfView();
  // While the depth is above zero, setNeedsLayout knows that a mark comes from layout itself and
  // leaves the feedback counters alone.
  ++st.passDepth;
  root->updateConstraintsSubtree();
  st.markChangedFrames(*root);
  start->layoutSubtree();
  --st.passDepth;
}

void UIView::layoutSubtree() {
  auto keep = selfView();
  // A view that asks for its own layout from inside it gets it on the next pass, not recursively.
  if (needsLayout_ && !inOwnLayout_) {
    // Both marks are cleared before layoutSubviews, so one set during it survives for the next
    // pass.
    bool fromOwnLayout = markedDuringLayout_;
    markedDuringLayout_ = false;
    needsLayout_ = false;
    // Counts layouts in a row that the view asked for from its own layout; a mark from elsewhere
    // starts again at 0. At 64 the view's layout is skipped until something outside a pass marks
    // it. The message is printed once for the view, even if the loop comes back.
    feedbackPasses_ = fromOwnLayout ? feedbackPasses_ + 1 : 0;
    if (feedbackPasses_ >= 64) feedbackStopped_ = true;
    if (feedbackStopped_) {
      if (!feedbackReported_) {
        feedbackReported_ = true;
        std::fprintf(stderr, "layout feedback loop: %s\n", className().c_str());
      }
    } else {
      // Held strongly across both calls, so the observer told before the layout is also there to
      // be told after it.
      auto observer = layoutObserver_.lock();
      if (observer) observer->viewWillLayoutSubviews();
      inOwnLayout_ = true;
      layoutSubviews();
      inOwnLayout_ = false;
      layer_->layoutIfNeeded();
      if (observer) observer->viewDidLayoutSubviews();
    }
  }
  // Subviews follow their parent, whose layout sets their frames. They are visited even when the
  // parent needed nothing, because a mark may sit deeper down.
  for (auto& s : std::vector(subviews_)) s->layoutSubtree();
}

void UIView::displaySubtree() {
  if (needsDisplay_ && drawsContent()) {
    needsDisplay_ = false;
    layer_->setNeedsDisplay();
  }
  // Cleared also for views that draw nothing, so the mark does not linger.
  needsDisplay_ = false;
  layer_->displayIfNeeded();
  // Layers a view added itself (shapes, gradients, masks) are on screen with it.
  std::function<void(CALayer&)> show = [&](CALayer& l) {
    // Layers that belong to a view are skipped, as the loop over subviews reaches them. A mask is
    // not among the sublayers and is asked separately.
    for (auto& sub : l.sublayers())
      if (!std::dynamic_pointer_cast<UIView>(sub->delegate().lock())) {
        sub->displayIfNeeded();
        show(*sub);
      }
    if (auto m = l.mask()) m->displayIfNeeded();
  };
  show(*layer_);
  for (auto& s : std::vector(subviews_)) s->displaySubtree();
}

// A plain view fits at its present size, so sizeToFit does nothing until a subclass measures
// something.
CGSize UIView::sizeThatFits(CGSize /*size*/) const { return bounds().size; }

void UIView::sizeToFit() {
  CGSize s = sizeThatFits(bounds().size);
  CGRect f = frame();
  setFrame({f.origin, s});
}

CGSize UIView::systemLayoutSizeFitting(CGSize target) const {
  // The low fitting priority makes the target a wish that the view's own stronger constraints may
  // overrule.
  return systemLayoutSizeFitting(target, UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel);
}

CGSize UIView::systemLayoutSizeFitting(CGSize target, UILayoutPriority h, UILayoutPriority v) const {
  auto self = std::const_pointer_cast<UIView>(selfView());
  return LayoutEngine::fittingSize(*self, target, h, v);
}

void UIView::invalidateIntrinsicContentSize() {
  checkMainThread("UIView.invalidateIntrinsicContentSize");
  ++intrinsicGeneration_;
  // The superview's number rises too, as its own measurement may depend on this view, and it is
  // marked because it is the one that places this view.
  if (auto s = superview()) ++s->intrinsicGeneration_;
  noteEngineChange();
  if (auto s = superview()) s->setNeedsLayout();
  setNeedsLayout();
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool t) {
  checkMainThread("UIView.setTranslatesAutoresizingMaskIntoConstraints");
  if (t == translatesMask_) return;
  translatesMask_ = t;
  noteEngineChange();
  if (auto s = superview()) s->setNeedsLayout();
}

// ---- Constraints ----

void UIView::activate(const std::shared_ptr<NSLayoutConstraint>& c) {
  // Activating twice changes nothing, so a constraint appears once in the list and keeps its first
  // serial.
  if (std::find(constraints_.begin(), constraints_.end(), c) != constraints_.end()) return;
  constraints_.push_back(c);
  c->holder_ = weakView();
  c->serial_ = ++UIViewState::current().constraintSerial;
  noteEngineChange();
  setNeedsLayout();
}

void UIView::deactivate(const std::shared_ptr<NSLayoutConstraint>& c) {
  auto it = std::find(constraints_.begin(), constraints_.end(), c);
  if (it == constraints_.end()) return;
  // The argument must not refer into constraints_ itself, since erasing would leave it dangling
  // before the holder is cleared. dropConstraintsLeaving therefore walks over copies.
  constraints_.erase(it);
  c->holder_.reset();
  noteEngineChange();
  setNeedsLayout();
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& c) {
  checkMainThread("UIView.addConstraint");
  if (!c) return;
  // Taken from its former holder first, so a constraint is never in two views' lists.
  if (auto h = c->holder(); h && h.get() != this) h->deactivate(c);
  activate(c);
}

void UIView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs) {
  for (auto& c : cs) addConstraint(c);
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& c) {
  checkMainThread("UIView.removeConstraint");
  if (c) deactivate(c);
}

void UIView::removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs) {
  for (auto& c : cs) removeConstraint(c);
}

void UIView::dropConstraintsLeaving(const UIView& subtree) {
  // Constraints held above the subtree that reach into it, and those inside that reach out.
  auto inside = [&](const NSLayoutItem& item) {
    auto v = item.owningView();
    return v && v->isDescendant(subtree);
  };
  auto crosses = [&](const NSLayoutConstraint& c) {
    bool a = inside(c.firstItemRef());
    // A constraint with a single item, such as a fixed width, counts both ends alike and so
    // travels with the view. One tying a subview's edge to its old superview has one end inside
    // and one outside, and is dropped.
    bool b = c.secondItemRef().isNone() ? a : inside(c.secondItemRef());
    return a != b;
  };
  // Climbs from the superview, so the caller must not have unlinked the subtree yet.
  for (UIView* v = subtree.superview().get(); v; v = v->superview().get())
    for (auto& c : std::vector(v->constraints_))
      if (crosses(*c)) v->deactivate(c);
  std::function<void(UIView&)> walk = [&](UIView& v) {
    for (auto& c : std::vector(v.constraints_))
      if (crosses(*c)) v.deactivate(c);
    for (auto& s : v.subviews_) walk(*s);
  };
  walk(const_cast<UIView&>(subtree));
}

UILayoutPriority UIView::contentHuggingPriority(NSLayoutConstraintAxis axis) const { return hugging_[int(axis)]; }
void UIView::setContentHuggingPriority(UILayoutPriority p, NSLayoutConstraintAxis axis) {
  checkMainThread("UIView.setContentHuggingPriority");
  if (hugging_[int(axis)] == p) return;
  hugging_[int(axis)] = p;
  // The priorities weigh the intrinsic size, so a new one calls for the same fresh layout as a new
  // size.
  invalidateIntrinsicContentSize();
}
UILayoutPriority UIView::contentCompressionResistancePriority(NSLayoutConstraintAxis axis) const {
  return compression_[int(axis)];
}
void UIView::setContentCompressionResistancePriority(UILayoutPriority p, NSLayoutConstraintAxis axis) {
  checkMainThread("UIView.setContentCompressionResistancePriority");
  if (compression_[int(axis)] == p) return;
  compression_[int(axis)] = p;
  invalidateIntrinsicContentSize();
}

void UIView::setLayoutMargins(UIEdgeInsets m) {
  checkMainThread("UIView.setLayoutMargins");
  if (m == layoutMargins_) return;
  layoutMargins_ = m;
  noteEngineChange();
  setNeedsLayout();
}

UIEdgeInsets UIView::safeAreaInsets() const {
  if (dynamic_cast<const UIWindow*>(this)) return safeAreaInsets_;
  auto parent = superview();
  // Outside a window, or at the top of a tree, there is nothing to inherit and only the view's own
  // insets count.
  if (!window() || !parent) return safeAreaInsets_;
  // What of the superview's unsafe edges the view overlaps, plus its own: a bar's height given
  // to a screen reaches every view inside it.
  UIEdgeInsets in = parent->safeAreaInsets();
  // Both rectangles are brought to root coordinates, so their edges can be compared directly.
  CGRect p = parent->convertRectTo(parent->bounds(), nullptr), r = convertRectTo(bounds(), nullptr);
  return inheritedSafeArea(safeAreaInsets_, in, p, r);
}

UIEdgeInsets inheritedSafeArea(UIEdgeInsets own, UIEdgeInsets parentInsets, CGRect parent, CGRect rect) {
  // The overlap is at least 0 and at most the view's own extent. The inner max keeps the upper
  // limit from falling below the lower one, which std::clamp requires. With a parent at 0 and a
  // top inset of 50, a view starting at 20 gets 30, one starting at 60 gets 0, and one at 0 that
  // is 20 high gets 20.
  auto clamp = [](CGFloat value, CGFloat most) { return std::clamp<CGFloat>(value, 0, std::max<CGFloat>(0, most)); };
  // Only an edge the superview itself has unsafe passes on.
  if (parentInsets.top > 0) own.top += clamp(parent.minY() + parentInsets.top - rect.minY(), rect.height());
  if (parentInsets.left > 0) own.left += clamp(parent.minX() + parentInsets.left - rect.minX(), rect.width());
  if (parentInsets.bottom > 0) own.bottom += clamp(rect.maxY() - (parent.maxY() - parentInsets.bottom), rect.height());
  if (parentInsets.right > 0) own.right += clamp(rect.maxX() - (parent.maxX() - parentInsets.right), rect.width());
  return own;
}

void UIView::setSafeAreaInsets(UIEdgeInsets i) {
  checkMainThread("UIView.setSafeAreaInsets");
  if (i == safeAreaInsets_) return;
  safeAreaInsets_ = i;
  noteEngineChange();
  setNeedsLayout();
}

void UIView::addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide) {
  checkMainThread("UIView.addLayoutGuide");
  // A guide added twice is kept once. It refers back to its view weakly, so the two do not keep
  // each other alive.
  if (!guide || std::find(guides_.begin(), guides_.end(), guide) != guides_.end()) return;
  guide->owningView_ = weakView();
  guides_.push_back(guide);
}

std::shared_ptr<UILayoutGuide> UIView::layoutMarginsGuide() {
  // Made on the first request and then kept, so constraints made at different times meet the same
  // guide. Its kind sets it apart from guides added by hand.
  if (!marginsGuide_) {
    marginsGuide_ = UILayoutGuide::make();
    marginsGuide_->kind_ = UILayoutGuide::Kind::margins;
    marginsGuide_->identifier_ = "UIViewLayoutMarginsGuide";
    addLayoutGuide(marginsGuide_);
  }
  return marginsGuide_;
}

std::shared_ptr<UILayoutGuide> UIView::safeAreaLayoutGuide() {
  if (!safeAreaGuide_) {
    safeAreaGuide_ = UILayoutGuide::make();
    safeAreaGuide_->kind_ = UILayoutGuide::Kind::safeArea;
    safeAreaGuide_->identifier_ = "UIViewSafeAreaLayoutGuide";
    addLayoutGuide(safeAreaGuide_);
  }
  return safeAreaGuide_;
}

// ---- Direction and traits ----

void UIView::setSemanticContentAttribute(UISemanticContentAttribute a) {
  checkMainThread("UIView.setSemanticContentAttribute");
  if (a == semantic_) return;
  semantic_ = a;
  noteEngineChange();
  setNeedsLayout();
}

UIUserInterfaceLayoutDirection UIView::userInterfaceLayoutDirection(UISemanticContentAttribute a) {
  switch (a) {
    case UISemanticContentAttribute::forceLeftToRight:
    // Playback and spatial controls keep their direction even in a right-to-left application.
    case UISemanticContentAttribute::playback:
    case UISemanticContentAttribute::spatial: return UIUserInterfaceLayoutDirection::leftToRight;
    case UISemanticContentAttribute::forceRightToLeft: return UIUserInterfaceLayoutDirection::rightToLeft;
    case UISemanticContentAttribute::unspecified: return UIWindow::applicationLayoutDirection();
  }
  return UIUserInterfaceLayoutDirection::leftToRight;
}

UIUserInterfaceLayoutDirection UIView::effectiveUserInterfaceLayoutDirection() const {
  // An unspecified attribute follows the superview, as its traits' direction does.
  for (const UIView* v = this; v; v = v->superview().get())
    if (v->semantic_ != UISemanticContentAttribute::unspecified) return userInterfaceLayoutDirection(v->semantic_);
  return UIWindow::applicationLayoutDirection();
}

void UIView::setOverrideUserInterfaceStyle(UIUserInterfaceStyle s) {
  checkMainThread("UIView.setOverrideUserInterfaceStyle");
  if (s == overrideStyle_) return;
  overrideStyle_ = s;
  std::function<void(UIView&)> walk = [&](UIView& v) {
    // Views outside a window are passed over, as moveToWindow brings their traits up to date. The
    // walk does not stop at a subview with its own style: its traits come out equal and it is not
    // told.
    if (v.window()) v.traitsMayHaveChanged(v.lastTraits_);
    for (auto& c : v.subviews_) walk(*c);
  };
  walk(*this);
}

UITraitCollection UIView::traitCollection() const {
  UITraitCollection t;
  // Asking the superview first lets an override higher up reach the whole branch. A tree without a
  // window falls back to the shared settings, and the view's own override comes last so that it
  // wins.
  if (auto s = superview())
    t = s->traitCollection();
  else if (auto w = window())
    t = w->traitCollection();
  else {
    t.userInterfaceStyle = UIWindow::environmentStyle();
    t.layoutDirection = UIWindow::applicationLayoutDirection();
    t.preferredContentSizeCategory = UIViewState::current().contentSize();
  }
  if (overrideStyle_ != UIUserInterfaceStyle::unspecified) t.userInterfaceStyle = overrideStyle_;
  return t;
}

// ---- Drawing ----

void UIView::setNeedsDisplay() {
  checkMainThread("UIView.setNeedsDisplay");
  needsDisplay_ = true;
  if (window()) UIViewState::current().schedulePass();
}

// The part asked for is not used; the whole view is drawn again.
void UIView::setNeedsDisplay(const CGRect& /*rect*/) { setNeedsDisplay(); }

std::vector<CGContextOperation> UIView::lastDrawOperations() const {
  auto& ops = UIViewState::current().lastDrawOperations;
  auto it = ops.find(this);
  return it == ops.end() ? std::vector<CGContextOperation>{} : it->second;
}

void UIView::layoutSublayersOfLayer(CALayer& /*layer*/) {}

bool UIView::displayLayer(CALayer& layer) {
  // Draw into a bitmap the size of the bounds at the layer's scale; the result is its contents.
  CGRect b = bounds();
  // With nothing to draw, old contents are removed, so a view that shrank to nothing leaves no
  // stale picture.
  if (b.isEmpty() || !drawsContent()) {
    layer.setContents(nullptr);
    return true;
  }
  CGFloat scale = layer.contentsScale();
  // Rounded up so the last partial pixel has room: 10.3 points at scale 2 are 20.6, giving 21
  // pixels.
  auto ctx = CGContext::makeBitmap(int(std::ceil(b.width() * scale)), int(std::ceil(b.height() * scale)), scale);
  // Shifts the bitmap so that draw can work in bounds coordinates, even when their origin is not
  // zero.
  ctx->translateBy(-b.origin.x, -b.origin.y);
  auto& st = UIViewState::current();
  // The context is on the stack only while draw runs, and each push needs its pop, or later
  // drawing would land in the wrong context.
  st.contextStack.push_back(ctx);
  draw(b);
  st.contextStack.pop_back();
  st.lastDrawOperations[this] = ctx->operations();
  layer.setContents(ctx->makeImage());
  return true;
}

void UIView::drawContent(const std::shared_ptr<CGContext>& ctx) {
  CGRect b = bounds();
  if (!ctx || b.isEmpty() || !drawsContent()) return;
  auto& st = UIViewState::current();
  ctx->saveGState();
  // The caller's context may be larger than the view, so drawing is cut to the bounds and the
  // saved state lifts that limit again. No shift is made: the context must already be in the
  // view's bounds coordinates.
  ctx->clip(b);
  st.contextStack.push_back(ctx);
  draw(b);
  st.contextStack.pop_back();
  ctx->restoreGState();
}

// ---- Editing ----

bool UIView::endEditing(bool force) {
  checkMainThread("UIView.endEditing");
  auto first = UIViewState::current().firstResponder.lock();
  auto view = std::dynamic_pointer_cast<UIView>(first);
  // Nothing to end counts as success, also when the first responder is outside this view or is not
  // a view.
  if (!view || !view->isDescendant(*this)) return true;
  if (force) {
    view->resignFirstResponder();
    // Forcing takes the status away even from a view that refused to resign.
    if (view->isFirstResponder()) UIViewState::current().firstResponder.reset();
    return true;
  }
  // Checked again, since an override may answer true and still hold the status.
  return view->resignFirstResponder() && !view->isFirstResponder();
}

// ---- Associated objects ----

void UIView::setAssociatedObject(const std::string& key, std::any value) {
  checkMainThread("UIView.setAssociatedObject");
  // Storing an empty value removes the key, which reads back the same as one never set.
  if (!value.has_value())
    associated_.erase(key);
  else
    associated_[key] = std::move(value);
}

std::any UIView::associatedObject(const std::string& key) const {
  auto it = associated_.find(key);
  return it == associated_.end() ? std::any{} : it->second;
}

std::map<std::string, std::any>& UIView::classBagFor(std::type_index type) {
  // The bag is made, empty, the first time a class asks for it.
  return UIViewState::current().classBags[type];
}

void UIView::registerAppearance(std::type_index type, std::function<bool(UIView&)> matches, const std::string& key,
                                std::function<void(UIView&)> apply) {
  auto& list = UIViewState::current().appearances;
  for (auto& a : list)
    if (a.type == type && a.key == key) {
      a.apply = std::move(apply);
      return;
    }
  list.push_back({type, std::move(matches), key, std::move(apply)});
}

void UIView::clearAppearance() { UIViewState::current().appearances.clear(); }

void UIView::applyAppearance() {
  if (appearanceApplied_) return;
  appearanceApplied_ = true;
  // Runs once in a view's life, over a copy, because an action may register more. Later entries
  // are applied after earlier ones and so win where they set the same thing.
  auto list = UIViewState::current().appearances;
  for (auto& a : list) {
    if (!a.matches(*this)) continue;
    if (std::find(appearanceOverrides_.begin(), appearanceOverrides_.end(), a.key) != appearanceOverrides_.end())
      continue;
    a.apply(*this);
  }
}

void UIView::runLayoutPass() { UIViewState::current().runPass(); }

// ---- Window ----

CGRect UIWindow::screenBounds() { return UIScreen::main().bounds(); }
CGFloat UIWindow::screenScale() { return UIScreen::main().scale(); }

std::shared_ptr<UIViewController> UIWindow::rootViewController() const { return ::rootViewController(*this); }
void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  checkMainThread("UIWindow.setRootViewController");
  ::setRootViewController(*this, std::move(controller));
}
std::shared_ptr<UIWindowScene> UIWindow::windowScene() const { return ::windowScene(*this); }
std::shared_ptr<UIViewController> UIWindow::rootViewController(const UIWindow& window) {
  return ::rootViewController(window);
}
void UIWindow::setRootViewController(UIWindow& window, std::shared_ptr<UIViewController> controller) {
  ::setRootViewController(window, std::move(controller));
}
std::shared_ptr<UIWindowScene> UIWindow::windowScene(const UIWindow& window) { return ::windowScene(window); }

void UIWindow::initWithFrame(CGRect frame) {
  // An empty frame means the whole screen.
  UIView::initWithFrame(frame.isEmpty() ? screenBounds() : frame);
  // A window is its own window, which is how views added to it learn theirs from window().
  window_ = std::static_pointer_cast<UIWindow>(selfView());
  setBackgroundColor(std::nullopt);
}

void UIWindow::makeKeyAndVisible() {
  checkMainThread("UIWindow.makeKeyAndVisible");
  makeKey();
  makeVisible();
}

void UIWindow::makeVisible() {
  checkMainThread("UIWindow.makeVisible");
  setHidden(false);
  auto& st = UIViewState::current();
  auto self = std::static_pointer_cast<UIWindow>(selfView());
  bool listed = false;
  // Showing a window again must not list it twice. The list holds weak references and does not
  // keep a window alive.
  for (auto& w : st.windows)
    if (w.lock() == self) listed = true;
  if (!listed) st.windows.push_back(self);
  // Catches up with style changes made while the window was not shown, as setEnvironmentStyle
  // walks only the visible ones.
  std::function<void(UIView&)> walk = [&](UIView& v) {
    v.traitsMayHaveChanged(v.lastTraits_);
    for (auto& s : v.subviews()) walk(*s);
  };
  walk(*this);
  setNeedsLayout();
}

void UIWindow::makeKey() { UIViewState::current().keyWindow = std::static_pointer_cast<UIWindow>(selfView()); }

bool UIWindow::isKeyWindow() const { return UIViewState::current().keyWindow.lock().get() == this; }

UITraitCollection UIWindow::traitCollection() const {
  UITraitCollection t;
  // Starts from the shared settings, as a window has no parent to ask, and adds the screen scale,
  // which views then inherit.
  t.userInterfaceStyle = environmentStyle();
  if (overrideUserInterfaceStyle() != UIUserInterfaceStyle::unspecified)
    t.userInterfaceStyle = overrideUserInterfaceStyle();
  t.layoutDirection = applicationLayoutDirection();
  t.preferredContentSizeCategory = UIViewState::current().contentSize();
  t.displayScale = screenScale();
  return t;
}

UIUserInterfaceStyle UIWindow::environmentStyle() { return UIViewState::current().style; }

void UIWindow::setEnvironmentStyle(UIUserInterfaceStyle s) {
  auto& st = UIViewState::current();
  if (st.style == s) return;
  st.style = s;
  for (auto& w : windows()) {
    std::function<void(UIView&)> walk = [&](UIView& v) {
      v.traitsMayHaveChanged(v.lastTraits_);
      for (auto& c : v.subviews()) walk(*c);
    };
    walk(*w);
  }
}

UIUserInterfaceLayoutDirection UIWindow::applicationLayoutDirection() { return UIViewState::current().direction; }
void UIWindow::setApplicationLayoutDirection(UIUserInterfaceLayoutDirection d) { UIViewState::current().direction = d; }

std::vector<std::shared_ptr<UIWindow>> UIWindow::windows() {
  std::vector<std::shared_ptr<UIWindow>> out;
  for (auto& w : UIViewState::current().windows)
    if (auto s = w.lock(); s && !s->isHidden()) out.push_back(s);
  // By level, then in the order they were shown.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return UIViewState::current().keyWindow.lock(); }
