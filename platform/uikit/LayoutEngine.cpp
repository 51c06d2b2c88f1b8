/*
 * Solves Auto Layout for a view tree, handing its LayoutSolver the differences between one update
 * and the next. An update walks the tree, lists the rows it now asks for, matches them by key with
 * the slots kept from before, solves again while measured text or safe areas still move, and reads
 * the frames back. The `pass` counter links the steps: a record with another `seen` is outside the
 * tree. Row order matters, as a row that clashes with those already in the solver is refused.
 */
#include "platform/uikit/LayoutEngine.h"

#include "platform/uikit/LayoutSolver.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

namespace {

using Var = LayoutSolver::Variable;
using Expr = LayoutSolver::Expression;
using Rel = LayoutSolver::Relation;

// In the root's coordinates, not the superview's, so items anywhere in the tree relate without
// conversion.
struct Box {
  Var x = 0, y = 0, w = 0, h = 0;
};

Expr term(Var v, double c = 1) { return Expr{{{v, c}}, 0}; }
Expr plus(Expr a, const Expr& b, double scale = 1) {
  for (auto t : b.terms) a.terms.push_back({t.variable, t.coefficient * scale});
  a.constant += b.constant * scale;
  return a;
}
Expr offset(Expr a, double c) {
  a.constant += c;
  return a;
}
// a - b + c, the form of most rows below.
Expr difference(Var a, Var b, double c = 0) { return Expr{{{a, 1}, {b, -1}}, c}; }

// Leaves the constant out: x - y + 8 and x - y + 12 match, so reconcile can move the constant in
// place. Terms in another order count as different, which merely replaces the row.
bool sameTerms(const Expr& a, const Expr& b) {
  if (a.terms.size() != b.terms.size()) return false;
  for (size_t i = 0; i < a.terms.size(); ++i)
    if (a.terms[i].variable != b.terms[i].variable || a.terms[i].coefficient != b.terms[i].coefficient) return false;
  return true;
}

// What a row of the solver stands for, so a pass finds the row it made for the same thing last time.
enum class SlotKind { root, frame, content, guide, generated, explicitOne, intrinsic };
// `index` separates an item's rows of one kind: x, y, width, height as 0 to 3, or for intrinsic
// sizes the upper and lower width, then the upper and lower height.
struct Key {
  SlotKind kind;
  const void* item;
  int index;
  bool operator<(const Key& o) const { return std::tie(kind, item, index) < std::tie(o.kind, o.item, o.index); }
};

bool positional(NSLayoutAttribute a) {
  return a != NSLayoutAttribute::width && a != NSLayoutAttribute::height && a != NSLayoutAttribute::notAnAttribute;
}

}  // namespace

struct LayoutEngine::Impl {
  struct ViewRecord {
    std::weak_ptr<UIView> view;
    Box box;
    std::optional<Box> content;  // a scroll view's content area
    uint64_t seen = 0;
    uint64_t intrinsicGeneration = 0;  // 0: never asked
    CGSize intrinsic{UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
    // Set when the view gives a size for a width; settle then measures it again as its solved
    // width moves.
    bool widthDependent = false;
    CGFloat measuredWidth = 0;
  };
  struct GuideRecord {
    std::weak_ptr<UILayoutGuide> guide;
    Box box;
    uint64_t seen = 0;
    std::optional<UIEdgeInsets> safeInsets;  // last used, for safe-area guides
  };
  // A row kept from pass to pass. No `handle` means the solver refused it; the slot stays so that
  // apply can try again.
  struct Slot {
    Expr e;
    Rel rel = Rel::equal;
    double priority = LayoutSolver::required;
    LayoutSolver::Constraint handle = LayoutSolver::none;
    // Holding it also keeps the key unique: no other constraint can take this address while the
    // slot lives.
    std::shared_ptr<NSLayoutConstraint> constraint;  // explicit and generated ones, kept while held
    uint64_t seen = 0;
    uint64_t order = 0;
  };
  struct Desired {
    Key key;
    Expr e;
    Rel rel;
    double priority;
    std::shared_ptr<NSLayoutConstraint> constraint;
  };

  UIView* root;
  // A fittingSize run: the root's size becomes a wish, conflicts go unreported and safe areas are
  // taken as stored.
  bool fitting = false;
  CGSize target;
  float horizontalPriority = 0, verticalPriority = 0;

  LayoutSolver solver;
  std::map<const UIView*, ViewRecord> views;
  std::map<const UILayoutGuide*, GuideRecord> guides;
  std::map<Key, Slot> slots;
  uint64_t pass = 0;
  uint64_t nextOrder = 1;
  // Superviews before subviews; raw pointers, good for the current update.
  std::vector<UIView*> order;
  // Scroll views whose content area is referred to; these alone get a content size in the result.
  std::set<const UIView*> contentUsed;
  Result result;

  explicit Impl(UIView& r) : root(&r) {}

  Box newBox() { return {solver.makeVariable(), solver.makeVariable(), solver.makeVariable(), solver.makeVariable()}; }

  // ---- The tree ----

  void collect(UIView& v) {
    auto& rec = views[&v];
    // True for a new entry, and for a new view at a freed address, which must not inherit old
    // variables or measurements. Rows kept under that address then differ in their terms, and
    // reconcile replaces them.
    if (rec.view.lock().get() != &v) {
      rec = ViewRecord{};
      rec.view = v.weakView();
      rec.box = newBox();
    }
    if (!rec.content && dynamic_cast<UIScrollView*>(&v)) rec.content = newBox();
    rec.seen = pass;
    order.push_back(&v);
    for (auto& g : v.layoutGuides()) {
      auto& gr = guides[g.get()];
      if (gr.guide.lock() != g) {
        gr = GuideRecord{};
        gr.guide = g;
        gr.box = newBox();
      }
      gr.seen = pass;
    }
    for (auto& s : v.subviews()) collect(*s);
  }

  // Null for a view not met in this pass, even while its old record exists. Callers that
  // dereference without a check rely on the view being in the tree.
  ViewRecord* record(const UIView* v) {
    auto it = views.find(v);
    return it == views.end() || it->second.seen != pass ? nullptr : &it->second;
  }

  static bool rightToLeft(const NSLayoutItem& item) {
    auto owner = item.owningView();
    return owner && owner->effectiveUserInterfaceLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft;
  }

  // The box an attribute reads. Edges of a scroll view related to something inside it are the
  // edges of its content area; its width and height, and relations to the outside, its frame.
  const Box* boxFor(const NSLayoutItem& item, NSLayoutAttribute a, const NSLayoutItem& other) {
    if (auto v = item.view.lock()) {
      auto* rec = record(v.get());
      if (!rec) return nullptr;
      // A label inside that is pinned to the scroll view's bottom thus sets where the content
      // ends, while a sibling pinned to the same edge sees the frame. An item owned by the scroll
      // view itself, such as its guide, also gets the frame.
      if (rec->content && positional(a)) {
        auto inside = other.owningView();
        if (inside && inside != v && inside->isDescendant(*v)) {
          contentUsed.insert(v.get());
          return &*rec->content;
        }
      }
      return &rec->box;
    }
    if (auto g = item.guide.lock()) {
      auto it = guides.find(g.get());
      if (it == guides.end() || it->second.seen != pass) return nullptr;
      if (g->kind() == UILayoutGuide::Kind::contentArea)
        if (auto owner = g->owningView()) contentUsed.insert(owner.get());
      return &it->second.box;
    }
    return nullptr;
  }

  // Writes the attribute as a sum over the item's box, or returns nothing when the item isn't in
  // this pass's tree. The right margin of a box at x 10, 100 wide, with a margin of 8 is 10 + 100
  // - 8 = 102.
  std::optional<Expr> attribute(const NSLayoutItem& item, NSLayoutAttribute a, const NSLayoutItem& other) {
    const Box* b = boxFor(item, a, other);
    if (!b) return std::nullopt;
    UIEdgeInsets m;
    if (auto v = item.view.lock()) m = v->layoutMargins();
    bool rtl = rightToLeft(item);
    auto left = [&](double inset) { return offset(term(b->x), inset); };
    auto right = [&](double inset) { return offset(plus(term(b->x), term(b->w)), -inset); };
    switch (a) {
      case NSLayoutAttribute::left: return left(0);
      case NSLayoutAttribute::right: return right(0);
      case NSLayoutAttribute::leading: return rtl ? right(0) : left(0);
      case NSLayoutAttribute::trailing: return rtl ? left(0) : right(0);
      case NSLayoutAttribute::top: return term(b->y);
      case NSLayoutAttribute::bottom: return plus(term(b->y), term(b->h));
      case NSLayoutAttribute::width: return term(b->w);
      case NSLayoutAttribute::height: return term(b->h);
      case NSLayoutAttribute::centerX: return plus(term(b->x), term(b->w, 0.5));
      case NSLayoutAttribute::centerY: return plus(term(b->y), term(b->h, 0.5));
      // Baselines are taken at the bottom and top of the text's box; our labels have no leading.
      case NSLayoutAttribute::lastBaseline: return plus(term(b->y), term(b->h));
      case NSLayoutAttribute::firstBaseline: return term(b->y);
      case NSLayoutAttribute::leftMargin: return left(m.left);
      case NSLayoutAttribute::rightMargin: return right(m.right);
      // Margins are stored by physical side: right to left, the leading margin is the right one.
      case NSLayoutAttribute::leadingMargin: return rtl ? right(m.right) : left(m.left);
      case NSLayoutAttribute::trailingMargin: return rtl ? left(m.left) : right(m.right);
      case NSLayoutAttribute::topMargin: return offset(term(b->y), m.top);
      case NSLayoutAttribute::bottomMargin: return offset(plus(term(b->y), term(b->h)), -m.bottom);
      // Margins of 20 left and 8 right shift the centre by 6: a box 100 wide keeps 20 to 92, whose
      // middle is 56.
      case NSLayoutAttribute::centerXWithinMargins:
        return offset(plus(term(b->x), term(b->w, 0.5)), (m.left - m.right) / 2);
      case NSLayoutAttribute::centerYWithinMargins:
        return offset(plus(term(b->y), term(b->h, 0.5)), (m.top - m.bottom) / 2);
      case NSLayoutAttribute::notAnAttribute: return std::nullopt;
    }
    return std::nullopt;
  }

  // Brings all to one side, to be compared with 0: a.leading == b.trailing + 8 becomes a.x - b.x -
  // b.w - 8. Without a result no row is asked for, and apply drops the one made earlier.
  std::optional<Expr> expressionFor(const NSLayoutConstraint& c) {
    auto first = attribute(c.firstItemRef(), c.firstAttribute(), c.secondItemRef());
    if (!first) return std::nullopt;
    Expr e = *first;
    if (c.secondAttribute() != NSLayoutAttribute::notAnAttribute && !c.secondItemRef().isNone()) {
      auto second = attribute(c.secondItemRef(), c.secondAttribute(), c.firstItemRef());
      if (!second) return std::nullopt;  // an item outside this tree: the constraint waits
      e = plus(e, *second, -c.multiplier());
    }
    // Right to left, a leading or trailing offset runs the other way.
    auto fa = c.firstAttribute();
    // The first attribute alone decides. Right to left, the same example becomes a.x + a.w - b.x +
    // 8, putting a's right edge 8 left of b's left edge.
    bool directional = fa == NSLayoutAttribute::leading || fa == NSLayoutAttribute::trailing ||
                       fa == NSLayoutAttribute::leadingMargin || fa == NSLayoutAttribute::trailingMargin;
    e.constant -= directional && rightToLeft(c.firstItemRef()) ? -c.constant() : c.constant();
    return e;
  }

  static Rel relationOf(const NSLayoutConstraint& c) {
    return c.relation() == NSLayoutRelation::equal             ? Rel::equal
           : c.relation() == NSLayoutRelation::lessThanOrEqual ? Rel::lessThanOrEqual
                                                               : Rel::greaterThanOrEqual;
  }

  // The point of a view's bounds origin: where its subviews' frames start.
  Expr originX(const UIView& v) {
    auto& rec = *record(&v);
    if (rec.content) return term(rec.content->x);
    return offset(term(rec.box.x), -v.bounds().origin.x);
  }
  Expr originY(const UIView& v) {
    auto& rec = *record(&v);
    if (rec.content) return term(rec.content->y);
    return offset(term(rec.box.y), -v.bounds().origin.y);
  }

  // ---- What the tree asks for ----

  std::vector<Desired> desired;

  void want(Key k, Expr e, Rel rel = Rel::equal, double priority = LayoutSolver::required,
            std::shared_ptr<NSLayoutConstraint> c = nullptr) {
    desired.push_back({k, std::move(e), rel, priority, std::move(c)});
  }

  // A view that keeps its frame: the frame, and how its autoresizing mask follows the superview.
  void wantFrame(UIView& v) {
    auto parent = v.superview();
    const Box& box = record(&v)->box;
    const Box& pb = record(parent.get())->box;
    CGRect b = v.bounds();
    CGPoint c = v.center();
    CGSize ps = parent->bounds().size;
    CGFloat fx = c.x - b.size.width / 2 - parent->bounds().origin.x,
            fy = c.y - b.size.height / 2 - parent->bounds().origin.y;
    unsigned m = parent->autoresizesSubviews() ? unsigned(v.autoresizingMask()) : 0u;
    // Share of a change of the superview's size that goes to the left margin and the width, as
    // the superview's own resizing spreads it.
    auto shares = [](bool fa, bool fb, bool fc, CGFloat a, CGFloat b, CGFloat c2) {
      CGFloat total = (fa ? a : 0) + (fb ? b : 0) + (fc ? c2 : 0);
      int count = int(fa) + int(fb) + int(fc);
      // Flexible parts share by present size. A left margin of 20 and a width of 60, with the
      // right margin fixed, get 0.25 and 0.75, so a superview 40 wider adds 10 and 30. Parts that
      // add up to nothing share equally, which avoids dividing by zero.
      auto part = [&](bool flex, CGFloat size) -> double {
        return !flex || count == 0 ? 0.0 : total > 0 ? size / total : 1.0 / count;
      };
      return std::pair{part(fa, a), part(fb, b)};
    };
    auto [sx, sw] = shares(m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
                           m & UIViewAutoresizingFlexibleRightMargin, fx, b.size.width, ps.width - fx - b.size.width);
    auto [sy, sh] =
        shares(m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
               m & UIViewAutoresizingFlexibleBottomMargin, fy, b.size.height, ps.height - fy - b.size.height);
    Key k{SlotKind::frame, &v, 0};
    want({k.kind, k.item, 0},
         plus(plus(term(box.x), originX(*parent), -1), Expr{{{pb.w, -sx}}, -(fx - sx * ps.width)}));
    want({k.kind, k.item, 1},
         plus(plus(term(box.y), originY(*parent), -1), Expr{{{pb.h, -sy}}, -(fy - sy * ps.height)}));
    // Solved for the width: present width + share * (superview's solved width - its present
    // width). A superview that keeps its size leaves the width as it is.
    want({k.kind, k.item, 2}, Expr{{{box.w, 1}, {pb.w, -sw}}, -(b.size.width - sw * ps.width)});
    want({k.kind, k.item, 3}, Expr{{{box.h, 1}, {pb.h, -sh}}, -(b.size.height - sh * ps.height)});
  }

  void wantRoot() {
    const Box& rb = record(root)->box;
    if (!fitting) {
      CGRect b = root->bounds();
      want({SlotKind::root, root, 0}, offset(term(rb.x), -b.origin.x));
      want({SlotKind::root, root, 1}, offset(term(rb.y), -b.origin.y));
      want({SlotKind::root, root, 2}, offset(term(rb.w), -b.size.width));
      want({SlotKind::root, root, 3}, offset(term(rb.h), -b.size.height));
      return;
    }
    want({SlotKind::root, root, 0}, term(rb.x));
    want({SlotKind::root, root, 1}, term(rb.y));
    want({SlotKind::root, root, 2}, offset(term(rb.w), -target.width), Rel::equal,
         std::min(horizontalPriority, 1000.0f));
    want({SlotKind::root, root, 3}, offset(term(rb.h), -target.height), Rel::equal,
         std::min(verticalPriority, 1000.0f));
  }

  // A scroll view's content area starts at its bounds origin: it moves with the offset.
  void wantContent(UIView& v) {
    auto& rec = *record(&v);
    CGPoint o = v.bounds().origin;
    const Box& c = *rec.content;
    // That is c.x = box.x - offset: a box at 64 scrolled by 120 has its content start at -56.
    want({SlotKind::content, &v, 0}, difference(c.x, rec.box.x, o.x));
    want({SlotKind::content, &v, 1}, difference(c.y, rec.box.y, o.y));
    // No upper bound: the constraints on the content decide its size.
    want({SlotKind::content, &v, 2}, term(c.w), Rel::greaterThanOrEqual);
    want({SlotKind::content, &v, 3}, term(c.h), Rel::greaterThanOrEqual);
  }

  CGRect solvedRect(const UIView& v) {
    const Box& b = record(&v)->box;
    return {solver.value(b.x), solver.value(b.y), solver.value(b.w), solver.value(b.h)};
  }

  // The safe area of the solved frames: the superview's unsafe edges the view overlaps, plus its own.
  UIEdgeInsets safeInsetsFromSolution(const UIView& v) {
    UIEdgeInsets own = v.safeAreaInsets_;
    auto* window = dynamic_cast<UIWindow*>(root);
    if (!window || fitting) return own;
    if (&v == root) return window->safeAreaInsets_;
    auto parent = v.superview();
    if (!parent || !record(parent.get())) return own;
    CGRect p = parent.get() == root ? root->bounds() : solvedRect(*parent);
    // Recurses up the superviews, so each ancestor's insets also come from solved frames; the root
    // window ends the climb with its stored insets.
    return inheritedSafeArea(own, safeInsetsFromSolution(*parent), p, solvedRect(v));
  }

  void wantGuides(UIView& v) {
    const Box& vb = record(&v)->box;
    for (auto& g : v.layoutGuides()) {
      auto& gr = guides[g.get()];
      const Box& gb = gr.box;
      const void* k = g.get();
      switch (g->kind()) {
        case UILayoutGuide::Kind::plain: break;
        case UILayoutGuide::Kind::contentArea: {
          auto& rec = *record(&v);
          if (!rec.content) break;
          const Box& c = *rec.content;
          want({SlotKind::guide, k, 0}, difference(gb.x, c.x));
          want({SlotKind::guide, k, 1}, difference(gb.y, c.y));
          want({SlotKind::guide, k, 2}, difference(gb.w, c.w));
          want({SlotKind::guide, k, 3}, difference(gb.h, c.h));
          break;
        }
        case UILayoutGuide::Kind::frameArea:
        case UILayoutGuide::Kind::margins:
        case UILayoutGuide::Kind::safeArea: {
          UIEdgeInsets in;
          if (g->kind() == UILayoutGuide::Kind::margins) in = v.layoutMargins();
          if (g->kind() == UILayoutGuide::Kind::safeArea) {
            // Stored insets are the first guess, which settle corrects. Keeping the corrected
            // value for the next pass means an unchanged layout asks for unchanged rows.
            if (!gr.safeInsets) gr.safeInsets = v.safeAreaInsets();
            in = *gr.safeInsets;
          }
          want({SlotKind::guide, k, 0}, difference(gb.x, vb.x, -in.left));
          want({SlotKind::guide, k, 1}, difference(gb.y, vb.y, -in.top));
          want({SlotKind::guide, k, 2}, difference(gb.w, vb.w, in.left + in.right));
          want({SlotKind::guide, k, 3}, difference(gb.h, vb.h, in.top + in.bottom));
          break;
        }
      }
    }
  }

  // Asks the view for its intrinsic size only when it said the size changed.
  void measure(UIView& v, ViewRecord& rec) {
    if (rec.intrinsicGeneration == v.intrinsicGeneration_) return;
    rec.intrinsicGeneration = v.intrinsicGeneration_;
    // The width is a guess, as this pass isn't solved yet: the last measured one, else the present
    // one, else no limit. settle measures again if it was off.
    CGFloat width = rec.measuredWidth > 0 ? rec.measuredWidth : v.bounds().size.width;
    if (width <= 0) width = CGFloatGreatestFiniteMagnitude;
    if (auto s = v.intrinsicContentSizeAtWidth(width)) {
      rec.widthDependent = true;
      rec.measuredWidth = width;
      rec.intrinsic = *s;
    } else {
      rec.widthDependent = false;
      rec.intrinsic = v.intrinsicContentSize();
    }
  }

  void wantIntrinsic(UIView& v, const ViewRecord& rec) {
    const Box& b = rec.box;
    using A = NSLayoutConstraintAxis;
    // At most this size at the hugging priority, at least this size at the compression resistance.
    // For 80 with priorities 250 and 750, a row of priority 500 can stretch the view to 120 but
    // not squeeze it to 60.
    if (rec.intrinsic.width != UIViewNoIntrinsicMetric) {
      Expr e = offset(term(b.w), -rec.intrinsic.width);
      want({SlotKind::intrinsic, &v, 0}, e, Rel::lessThanOrEqual, v.contentHuggingPriority(A::horizontal));
      want({SlotKind::intrinsic, &v, 1}, e, Rel::greaterThanOrEqual,
           v.contentCompressionResistancePriority(A::horizontal));
    }
    if (rec.intrinsic.height != UIViewNoIntrinsicMetric) {
      Expr e = offset(term(b.h), -rec.intrinsic.height);
      want({SlotKind::intrinsic, &v, 2}, e, Rel::lessThanOrEqual, v.contentHuggingPriority(A::vertical));
      want({SlotKind::intrinsic, &v, 3}, e, Rel::greaterThanOrEqual,
           v.contentCompressionResistancePriority(A::vertical));
    }
  }

  // Fresh rows enter the solver in the order listed, so earlier ones win a clash: frames and
  // guides, generated constraints, then explicit ones by activation. Of two new required
  // constraints that clash, the one activated later breaks.
  void gather() {
    desired.clear();
    contentUsed.clear();
    std::vector<std::shared_ptr<NSLayoutConstraint>> generated, explicitOnes;
    for (UIView* v : order) {
      if (v == root)
        wantRoot();
      else if (v->translatesAutoresizingMaskIntoConstraints())
        wantFrame(*v);
      if (record(v)->content) wantContent(*v);
      wantGuides(*v);
      for (auto& c : v->constraints()) explicitOnes.push_back(c);
      v->generatedConstraints(generated);
    }
    for (auto& c : generated)
      if (auto e = expressionFor(*c)) want({SlotKind::generated, c.get(), 0}, *e, relationOf(*c), c->priority(), c);
    std::stable_sort(explicitOnes.begin(), explicitOnes.end(),
                     [](auto& a, auto& b) { return a->activationSerial() < b->activationSerial(); });
    for (auto& c : explicitOnes)
      if (auto e = expressionFor(*c)) want({SlotKind::explicitOne, c.get(), 0}, *e, relationOf(*c), c->priority(), c);
    // Intrinsic sizes last, so they give way to everything required.
    for (UIView* v : order) {
      if (v == root || v->translatesAutoresizingMaskIntoConstraints()) continue;
      auto& rec = *record(v);
      measure(*v, rec);
      wantIntrinsic(*v, rec);
    }
  }

  // ---- Giving the solver the differences ----

  void reportConflict(const Slot& slot) {
    // The flag stays set, so a constraint is reported once, however many passes it stays broken.
    // Rows without a constraint and generated ones fail silently.
    if (fitting || !slot.constraint || slot.constraint->isGenerated() || slot.constraint->conflictReported_) return;
    auto& c = *slot.constraint;
    c.conflictReported_ = true;
    std::string text = "Unable to simultaneously satisfy constraints; breaking " + c.description() + "\n";
    // A framed view that is constrained as well fights its own mask: name the mask's constraints
    // of the broken one's axis, as the phone lists them.
    bool vertical = isVerticalAttribute(c.firstAttribute());
    for (const NSLayoutItem* item : {&c.firstItemRef(), &c.secondItemRef()}) {
      auto v = item->view.lock();
      if (!v || v.get() == root || !v->superview() || !v->translatesAutoresizingMaskIntoConstraints()) continue;
      unsigned m = v->superview()->autoresizesSubviews() ? unsigned(v->autoresizingMask()) : 0u;
      auto flags = [](bool a, bool b, bool c2) {
        // '&' is flexible and '-' fixed, for margin, size, margin. An empty mask reads --& since
        // the far margin takes up the change; a flexible width alone reads -&-.
        return std::string{a ? '&' : '-', b ? '&' : '-', c2 || !(a || b) ? '&' : '-'};
      };
      std::string prefix = "  conflicts with <NSAutoresizingMaskLayoutConstraint h=" +
                           flags(m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
                                 m & UIViewAutoresizingFlexibleRightMargin) +
                           " v=" +
                           flags(m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
                                 m & UIViewAutoresizingFlexibleBottomMargin) +
                           " " + layoutItemName(*item) + ".";
      CGRect f = v->frame();
      auto line = [&](const char* what, CGFloat value) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", double(value));
        text += prefix + what + " == " + number + " @1000>\n";
      };
      if (vertical) {
        line("minY", f.minY());
        line("height", f.size.height);
      } else {
        line("minX", f.minX());
        line("width", f.size.width);
      }
    }
    std::fputs(text.c_str(), stderr);
  }

  // Anything not listed, notAnAttribute included, counts as horizontal.
  static bool isVerticalAttribute(NSLayoutAttribute a) {
    using At = NSLayoutAttribute;
    return a == At::top || a == At::bottom || a == At::height || a == At::centerY || a == At::lastBaseline ||
           a == At::firstBaseline || a == At::topMargin || a == At::bottomMargin || a == At::centerYWithinMargins;
  }

  void insert(Slot& slot) {
    slot.handle = solver.add(slot.e, slot.rel, slot.priority);
    if (!slot.handle) reportConflict(slot);
  }

  // One row brought in line with what is asked now; true when the solver changed.
  bool reconcile(const Desired& d) {
    auto it = slots.find(d.key);
    if (it == slots.end()) {
      auto& slot = slots[d.key];
      slot = Slot{d.e, d.rel, d.priority, LayoutSolver::none, d.constraint, pass, nextOrder++};
      insert(slot);
      return true;
    }
    Slot& slot = it->second;
    slot.seen = pass;
    if (sameTerms(slot.e, d.e) && slot.rel == d.rel && slot.priority == d.priority) {
      // Same form, so a new constant goes into the row in place. If the solver can't hold it, the
      // row comes out and counts as broken. A row already broken just stores the constant, yet
      // returns true so that apply tries it again.
      if (slot.e.constant == d.e.constant) return false;
      slot.e.constant = d.e.constant;
      if (slot.handle && !solver.setConstant(slot.handle, d.e.constant)) {
        solver.remove(slot.handle);
        slot.handle = LayoutSolver::none;
        reportConflict(slot);
      }
      return true;
    }
    // The old form comes out first, or both would be in the solver and could clash. The slot keeps
    // its place in the order.
    if (slot.handle) solver.remove(slot.handle);
    slot.e = d.e;
    slot.rel = d.rel;
    slot.priority = d.priority;
    slot.constraint = d.constraint;
    insert(slot);
    return true;
  }

  // Loosens before it tightens: stale rows go, kept ones change, broken ones are retried, fresh
  // ones enter. When a required width of 200 replaces one of 100, the old row is gone before the
  // new one arrives.
  void apply() {
    // Rows nothing asks for any more go first, oldest first, so what replaces them fits.
    std::set<Key> wanted;
    for (auto& d : desired) wanted.insert(d.key);
    std::vector<std::pair<uint64_t, Key>> stale;
    for (auto& [k, slot] : slots)
      if (!wanted.count(k)) stale.push_back({slot.order, k});
    std::sort(stale.begin(), stale.end());
    bool relaxed = !stale.empty();
    for (auto& [o, k] : stale) {
      auto it = slots.find(k);
      if (it->second.handle) solver.remove(it->second.handle);
      slots.erase(it);
    }
    std::vector<const Desired*> fresh;
    for (auto& d : desired) {
      if (!slots.count(d.key)) {
        fresh.push_back(&d);
        continue;
      }
      relaxed |= reconcile(d);
    }
    // Constraints broken earlier get another try once others changed, before any new one.
    if (relaxed) {
      std::vector<std::pair<uint64_t, Slot*>> broken;
      for (auto& [k, slot] : slots)
        if (!slot.handle) broken.push_back({slot.order, &slot});
      std::sort(broken.begin(), broken.end());
      // Bypasses insert, so a row that still doesn't fit isn't reported from here.
      for (auto& [o, slot] : broken) slot->handle = solver.add(slot->e, slot->rel, slot->priority);
    }
    for (auto* d : fresh) reconcile(*d);
  }

  // Wrapping text is measured at its solved width and safe-area insets read from the solved
  // frames; the solve repeats until both hold still.
  void settle() {
    // The limit ends layouts that would never hold still. A label measured at 320 but solved at
    // 200 wide is asked again, grows from 20 to 40 high, and its height rows change; the next
    // round finds the width steady and stops.
    for (int round = 0; round < 8; ++round) {
      bool changed = false;
      // From here the list holds changed rows alone. apply must not run on it, as it would take
      // the rest for stale.
      desired.clear();
      for (UIView* v : order) {
        auto& rec = *record(v);
        if (!rec.widthDependent || v == root || v->translatesAutoresizingMaskIntoConstraints()) continue;
        CGFloat w = solver.value(rec.box.w);
        if (std::fabs(w - rec.measuredWidth) < 0.25) continue;
        rec.measuredWidth = w;
        if (auto s = v->intrinsicContentSizeAtWidth(w); s && *s != rec.intrinsic) {
          rec.intrinsic = *s;
          wantIntrinsic(*v, rec);
        }
      }
      for (UIView* v : order)
        for (auto& g : v->layoutGuides()) {
          if (g->kind() != UILayoutGuide::Kind::safeArea) continue;
          auto& gr = guides[g.get()];
          UIEdgeInsets in = safeInsetsFromSolution(*v);
          if (gr.safeInsets && *gr.safeInsets == in) continue;
          gr.safeInsets = in;
          const Box& vb = record(v)->box;
          const Box& gb = gr.box;
          want({SlotKind::guide, g.get(), 0}, difference(gb.x, vb.x, -in.left));
          want({SlotKind::guide, g.get(), 1}, difference(gb.y, vb.y, -in.top));
          want({SlotKind::guide, g.get(), 2}, difference(gb.w, vb.w, in.left + in.right));
          want({SlotKind::guide, g.get(), 3}, difference(gb.h, vb.h, in.top + in.bottom));
        }
      // `|=` doesn't short-circuit, so the rows after the first change are reconciled too.
      for (auto& d : desired) changed |= reconcile(d);
      if (!changed) break;
    }
  }

  void read() {
    result = Result{};
    auto rect = [&](const Box& b) {
      return CGRect{solver.value(b.x), solver.value(b.y), solver.value(b.w), solver.value(b.h)};
    };
    for (UIView* v : order) {
      if (v == root) continue;
      auto parent = v->superview();
      CGRect r = rect(record(v)->box), p = rect(record(parent.get())->box);
      CGRect pb = parent->bounds();
      // Back to the superview's bounds: a view at 110 in a superview at 100 whose bounds start at
      // 30 gets 110 - 100 + 30 = 40.
      result.frames[v] = {r.origin.x - p.origin.x + pb.origin.x, r.origin.y - p.origin.y + pb.origin.y, r.size.width,
                          r.size.height};
    }
    for (auto& [g, gr] : guides) {
      // Must come before `g` is used: an entry from an earlier pass may point to a guide that is
      // gone.
      if (gr.seen != pass) continue;
      auto owner = g->owningView();
      auto* orec = owner ? record(owner.get()) : nullptr;
      if (!orec) continue;
      CGRect r = rect(gr.box), o = rect(orec->box);
      CGRect ob = owner->bounds();
      result.guides[g] = {r.origin.x - o.origin.x + ob.origin.x, r.origin.y - o.origin.y + ob.origin.y, r.size.width,
                          r.size.height};
    }
    for (const UIView* v : contentUsed) {
      const Box& c = *record(v)->content;
      result.contentSizes[v] = {solver.value(c.w), solver.value(c.h)};
    }
  }

  // Each step needs the one before: collect the new pass number, gather the records, apply the
  // list, settle a first solution, read the settled one. Old records go last; apply has already
  // dropped their rows, as nothing asked for them.
  void update() {
    ++pass;
    order.clear();
    collect(*root);
    gather();
    apply();
    settle();
    read();
    for (auto it = views.begin(); it != views.end();) it = it->second.seen == pass ? std::next(it) : views.erase(it);
    for (auto it = guides.begin(); it != guides.end();) it = it->second.seen == pass ? std::next(it) : guides.erase(it);
  }
};

LayoutEngine::LayoutEngine(UIView& root) : impl_(std::make_unique<Impl>(root)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
LayoutEngine::~LayoutEngine() = default;

// The reference stays the same, but the next update overwrites what it refers to.
const LayoutEngine::Result& LayoutEngine::update() {
  impl_->update();
  return impl_->result;
}

// Doesn't solve; before the first update the result is a default one.
const LayoutEngine::Result& LayoutEngine::result() const { return impl_->result; }

// Uses an engine of its own with `view` as root, so no other engine's rows change and no frame is
// set. Target 320 by 0 at priorities 1000 and 50, with a label pinned to all edges that needs a
// height of 40 at 750, gives 320 by 40.
CGSize LayoutEngine::fittingSize(UIView& view, CGSize target, float hp, float vp) {
  LayoutEngine engine(view);
  auto& s = *engine.impl_;
  s.fitting = true;
  s.target = target;
  s.horizontalPriority = hp;
  s.verticalPriority = vp;
  s.update();
  const Box& rb = s.record(&view)->box;
  return {s.solver.value(rb.w), s.solver.value(rb.h)};
}
