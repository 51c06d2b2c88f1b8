#include "platform/uikit/LayoutEngine.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/LayoutSolver.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

struct Box {
  LayoutSolver::Variable x, y, w, h;
};

using Expr = LayoutSolver::Expression;

Expr term(LayoutSolver::Variable v, double c = 1) { return Expr{{{v, c}}, 0}; }
Expr plus(Expr a, const Expr& b, double scale = 1) {
  for (auto t : b.terms) a.terms.push_back({t.variable, t.coefficient * scale});
  a.constant += b.constant * scale;
  return a;
}

struct Builder {
  LayoutSolver solver;
  std::map<const UIView*, Box> views;
  std::map<const UILayoutGuide*, Box> guides;
  std::vector<UIView*> order;

  Box newBox() { return {solver.makeVariable(), solver.makeVariable(), solver.makeVariable(), solver.makeVariable()}; }

  void collect(UIView& v) {
    views[&v] = newBox();
    order.push_back(&v);
    for (auto& g : v.layoutGuides()) guides[g.get()] = newBox();
    for (auto& s : v.subviews()) collect(*s);
  }

  void fix(LayoutSolver::Variable v, double value) {
    solver.add(plus(term(v), Expr{{}, -value}), LayoutSolver::Relation::equal, 1000);
  }
  void require(const Expr& e) { solver.add(e, LayoutSolver::Relation::equal, 1000); }

  const Box* boxFor(const NSLayoutItem& item) const {
    if (auto v = item.view.lock()) {
      auto it = views.find(v.get());
      return it == views.end() ? nullptr : &it->second;
    }
    if (auto g = item.guide.lock()) {
      auto it = guides.find(g.get());
      return it == guides.end() ? nullptr : &it->second;
    }
    return nullptr;
  }

  static bool rightToLeft(const NSLayoutItem& item) {
    auto owner = item.owningView();
    return owner && owner->effectiveUserInterfaceLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft;
  }

  std::optional<Expr> attribute(const NSLayoutItem& item, NSLayoutAttribute a) const {
    const Box* b = boxFor(item);
    if (!b) return std::nullopt;
    UIEdgeInsets m;
    if (auto v = item.view.lock()) m = v->layoutMargins();
    bool rtl = rightToLeft(item);
    auto left = [&](double inset) { return plus(term(b->x), Expr{{}, inset}); };
    auto right = [&](double inset) { return plus(plus(term(b->x), term(b->w)), Expr{{}, -inset}); };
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
      case NSLayoutAttribute::leadingMargin: return rtl ? right(m.right) : left(m.left);
      case NSLayoutAttribute::trailingMargin: return rtl ? left(m.left) : right(m.right);
      case NSLayoutAttribute::topMargin: return plus(term(b->y), Expr{{}, m.top});
      case NSLayoutAttribute::bottomMargin: return plus(plus(term(b->y), term(b->h)), Expr{{}, -m.bottom});
      case NSLayoutAttribute::centerXWithinMargins:
        return plus(plus(term(b->x), term(b->w, 0.5)), Expr{{}, (m.left - m.right) / 2});
      case NSLayoutAttribute::centerYWithinMargins:
        return plus(plus(term(b->y), term(b->h, 0.5)), Expr{{}, (m.top - m.bottom) / 2});
      case NSLayoutAttribute::notAnAttribute: return std::nullopt;
    }
    return std::nullopt;
  }

  // Frames of views that keep their own (the root and those translating their mask) are inputs.
  void fixFrame(const UIView& v, const Box& parent, const Box& box, CGRect parentBounds) {
    CGRect b = v.bounds();
    CGPoint c = v.center();
    double fx = c.x - b.size.width / 2 - parentBounds.origin.x, fy = c.y - b.size.height / 2 - parentBounds.origin.y;
    require(plus(plus(term(box.x), term(parent.x, -1)), Expr{{}, -fx}));
    require(plus(plus(term(box.y), term(parent.y, -1)), Expr{{}, -fy}));
    fix(box.w, b.size.width);
    fix(box.h, b.size.height);
  }

  void guideFrames(UIView& v) {
    const Box& vb = views[&v];
    for (auto& g : v.layoutGuides()) {
      const Box& gb = guides[g.get()];
      if (g->kind() == UILayoutGuide::Kind::plain) continue;
      UIEdgeInsets in = g->kind() == UILayoutGuide::Kind::margins ? v.layoutMargins() : v.safeAreaInsets();
      require(plus(plus(term(gb.x), term(vb.x, -1)), Expr{{}, -in.left}));
      require(plus(plus(term(gb.y), term(vb.y, -1)), Expr{{}, -in.top}));
      require(plus(plus(term(gb.w), term(vb.w, -1)), Expr{{}, in.left + in.right}));
      require(plus(plus(term(gb.h), term(vb.h, -1)), Expr{{}, in.top + in.bottom}));
    }
  }

  bool addConstraint(const NSLayoutConstraint& c, bool logConflict) {
    auto first = attribute(c.firstItemRef(), c.firstAttribute());
    if (!first) return true;
    Expr e = *first;
    if (c.secondAttribute() != NSLayoutAttribute::notAnAttribute && !c.secondItemRef().isNone()) {
      auto second = attribute(c.secondItemRef(), c.secondAttribute());
      if (!second) return true;  // an item outside this tree: the constraint waits
      e = plus(e, *second, -c.multiplier());
    }
    // Right to left, a leading or trailing offset runs the other way.
    auto fa = c.firstAttribute();
    bool directional = fa == NSLayoutAttribute::leading || fa == NSLayoutAttribute::trailing ||
                       fa == NSLayoutAttribute::leadingMargin || fa == NSLayoutAttribute::trailingMargin;
    e.constant -= directional && rightToLeft(c.firstItemRef()) ? -c.constant() : c.constant();
    auto rel = c.relation() == NSLayoutRelation::equal             ? LayoutSolver::Relation::equal
               : c.relation() == NSLayoutRelation::lessThanOrEqual ? LayoutSolver::Relation::lessThanOrEqual
                                                                   : LayoutSolver::Relation::greaterThanOrEqual;
    bool ok = solver.add(e, rel, c.priority());
    if (!ok && logConflict) {
      std::fprintf(stderr, "Unable to simultaneously satisfy constraints; breaking %s\n", c.description().c_str());
    }
    return ok;
  }

  void addAll(UIView& root, bool fixRoot, std::set<const NSLayoutConstraint*>* reported) {
    const Box& rb = views[&root];
    if (fixRoot) {
      fix(rb.x, root.bounds().origin.x);
      fix(rb.y, root.bounds().origin.y);
      fix(rb.w, root.bounds().size.width);
      fix(rb.h, root.bounds().size.height);
    } else {
      fix(rb.x, 0);
      fix(rb.y, 0);
    }
    std::vector<std::shared_ptr<NSLayoutConstraint>> explicitOnes, generated;
    for (UIView* v : order) {
      if (v != &root && v->translatesAutoresizingMaskIntoConstraints()) {
        auto parent = v->superview();
        fixFrame(*v, views[parent.get()], views[v], parent->bounds());
      }
      guideFrames(*v);
      for (auto& c : v->constraints()) explicitOnes.push_back(c);
      v->generatedConstraints(generated);
    }
    for (auto& c : generated) addConstraint(*c, false);
    std::stable_sort(explicitOnes.begin(), explicitOnes.end(),
                     [](auto& a, auto& b) { return a->activationSerial() < b->activationSerial(); });
    for (auto& c : explicitOnes) {
      bool first = !reported || !reported->count(c.get());
      if (!addConstraint(*c, first) && reported) reported->insert(c.get());
    }
    // Intrinsic sizes last, so they give way to everything required.
    for (UIView* v : order) {
      if (v == &root || v->translatesAutoresizingMaskIntoConstraints()) continue;
      CGSize size = v->intrinsicContentSize();
      const Box& b = views[v];
      if (size.width != UIViewNoIntrinsicMetric) {
        solver.add(plus(term(b.w), Expr{{}, -size.width}), LayoutSolver::Relation::lessThanOrEqual,
                   v->contentHuggingPriority(NSLayoutConstraintAxis::horizontal));
        solver.add(plus(term(b.w), Expr{{}, -size.width}), LayoutSolver::Relation::greaterThanOrEqual,
                   v->contentCompressionResistancePriority(NSLayoutConstraintAxis::horizontal));
      }
      if (size.height != UIViewNoIntrinsicMetric) {
        solver.add(plus(term(b.h), Expr{{}, -size.height}), LayoutSolver::Relation::lessThanOrEqual,
                   v->contentHuggingPriority(NSLayoutConstraintAxis::vertical));
        solver.add(plus(term(b.h), Expr{{}, -size.height}), LayoutSolver::Relation::greaterThanOrEqual,
                   v->contentCompressionResistancePriority(NSLayoutConstraintAxis::vertical));
      }
    }
  }
};

std::set<const NSLayoutConstraint*>& reportedConflicts() {
  struct Reported {
    std::set<const NSLayoutConstraint*> set;
  };
  return Environment::current().shared<Reported>([] { return std::make_shared<Reported>(); })->set;
}

}  // namespace

LayoutEngine::Result LayoutEngine::solve(UIView& root) {
  Builder b;
  b.collect(root);
  b.addAll(root, /*fixRoot=*/true, &reportedConflicts());
  Result r;
  for (UIView* v : b.order) {
    if (v == &root) continue;
    auto parent = v->superview();
    const Box& pb = b.views[parent.get()];
    const Box& vb = b.views[v];
    CGRect pbounds = parent->bounds();
    r.frames[v] = {b.solver.value(vb.x) - b.solver.value(pb.x) + pbounds.origin.x,
                   b.solver.value(vb.y) - b.solver.value(pb.y) + pbounds.origin.y, b.solver.value(vb.w),
                   b.solver.value(vb.h)};
  }
  for (auto& [g, gb] : b.guides) {
    auto owner = g->owningView();
    if (!owner) continue;
    const Box& ob = b.views[owner.get()];
    r.guides[g] = {b.solver.value(gb.x) - b.solver.value(ob.x) + owner->bounds().origin.x,
                   b.solver.value(gb.y) - b.solver.value(ob.y) + owner->bounds().origin.y, b.solver.value(gb.w),
                   b.solver.value(gb.h)};
  }
  return r;
}

CGSize LayoutEngine::fittingSize(UIView& view, CGSize target, float hp, float vp) {
  Builder b;
  b.collect(view);
  const Box& rb = b.views[&view];
  b.addAll(view, /*fixRoot=*/false, nullptr);
  b.solver.add(plus(term(rb.w), Expr{{}, -target.width}), LayoutSolver::Relation::equal,
               std::min(hp, 999.0f) < 1000 ? hp : 1000);
  b.solver.add(plus(term(rb.h), Expr{{}, -target.height}), LayoutSolver::Relation::equal,
               std::min(vp, 999.0f) < 1000 ? vp : 1000);
  return {b.solver.value(rb.w), b.solver.value(rb.h)};
}
