/*
 * Lays arranged views out in a line by generating layout constraints rather than setting frames.
 * The insert, remove and setter calls edit the stored state and then call changed(), which drops
 * the made_ snapshot and asks for a layout. generatedConstraints() picks the views to show,
 * compares a fresh snapshot with made_, and calls buildConstraints() when they differ. That method
 * serves rows and columns with the same code, so an edit there acts on both.
 */
#include "platform/uikit/UIStackView.h"

#include <algorithm>

void UIStackView::changed() {
  // Axis, spacing, alignment and distribution are not part of the snapshot, so emptying it is what
  // makes a change to them rebuild the constraints.
  made_.reset();
  noteEngineChange();
  setNeedsLayout();
}

void UIStackView::addArrangedSubview(const std::shared_ptr<UIView>& view) {
  insertArrangedSubview(view, arranged_.size());
}

void UIStackView::insertArrangedSubview(const std::shared_ptr<UIView>& view, size_t index) {
  if (!view) return;
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  // A view already arranged is moved: it is taken out first, and the index is clamped to the list
  // without it. With [a, b, c], inserting a at 3 leaves [b, c], clamps 3 to 2 and gives [b, c, a].
  if (it != arranged_.end()) arranged_.erase(it);
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + std::ptrdiff_t(index), view);
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (view->superview().get() != this) addSubview(view);
  // n views need n - 1 guides. The list grows here and is not cut when views leave;
  // buildConstraints() takes what it needs from the front.
  while (spacers_.size() + 1 < arranged_.size()) {
    auto g = UILayoutGuide::make();
    g->setIdentifier("UISV-distributing");
    addLayoutGuide(g);
    spacers_.push_back(g);
  }
  changed();
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView>& view) {
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  // A view that is not arranged ends here without a rebuild, which lets willRemoveSubview() pass
  // on whatever subview is leaving.
  if (it == arranged_.end()) return;
  arranged_.erase(it);
  changed();
}

void UIStackView::willRemoveSubview(const std::shared_ptr<UIView>& subview) {
  UIView::willRemoveSubview(subview);
  removeArrangedSubview(subview);
}

void UIStackView::setAxis(NSLayoutConstraintAxis a) {
  // An unchanged value skips changed(), so the constraint objects in use stay. The other setters
  // do the same.
  if (a != axis_) {
    axis_ = a;
    changed();
  }
}
void UIStackView::setDistribution(UIStackViewDistribution d) {
  if (d != distribution_) {
    distribution_ = d;
    changed();
  }
}
void UIStackView::setAlignment(UIStackViewAlignment a) {
  if (a != alignment_) {
    alignment_ = a;
    changed();
  }
}
void UIStackView::setSpacing(CGFloat s) {
  if (s != spacing_) {
    spacing_ = s;
    changed();
  }
}
void UIStackView::setLayoutMarginsRelativeArrangement(bool m) {
  if (m != marginsRelative_) {
    marginsRelative_ = m;
    changed();
  }
}

void UIStackView::generatedConstraints(std::vector<std::shared_ptr<NSLayoutConstraint>>& out) {
  std::vector<std::shared_ptr<UIView>> shown;
  for (auto& v : arranged_)
    if (!v->isHidden() && v->superview().get() == this) shown.push_back(v);
  Made now;
  for (auto& v : shown) now.shown.push_back(v.get());
  // Margins and intrinsic sizes enter the snapshot just when the settings use them; otherwise a
  // change in them causes no rebuild.
  if (marginsRelative_) now.margins = layoutMargins();
  if (distribution_ == UIStackViewDistribution::fillProportionally)
    for (auto& v : shown) {
      CGSize s = v->intrinsicContentSize();
      now.sizes.push_back(axis_ == NSLayoutConstraintAxis::horizontal ? s.width : s.height);
    }
  // An empty made_ differs from a filled snapshot, so the first call after changed() builds.
  if (made_ != now) {
    generated_.clear();
    buildConstraints(shown);
    made_ = std::move(now);
  }
  out.insert(out.end(), generated_.begin(), generated_.end());
}

void UIStackView::buildConstraints(const std::vector<std::shared_ptr<UIView>>& shown) {
  auto& out = generated_;
  // With nothing shown generated_ stays empty; front() and back() below need at least one view.
  if (shown.empty()) return;
  bool h = axis_ == NSLayoutConstraintAxis::horizontal;
  using A = NSLayoutAttribute;
  auto self = selfView();
  UIEdgeInsets in = marginsRelative_ ? layoutMargins() : UIEdgeInsets{};
  A lead = h ? A::leading : A::top, trail = h ? A::trailing : A::bottom;
  A crossLead = h ? A::top : A::leading, crossTrail = h ? A::bottom : A::trailing;
  A size = h ? A::width : A::height, crossSize = h ? A::height : A::width;
  A center = h ? A::centerX : A::centerY, crossCenter = h ? A::centerY : A::centerX;
  CGFloat inLead = h ? in.left : in.top, inTrail = h ? in.right : in.bottom;
  CGFloat inCrossLead = h ? in.top : in.left, inCrossTrail = h ? in.bottom : in.right;
  auto add = [&](const std::shared_ptr<UIView>& a, A aa, NSLayoutRelation rel, const std::shared_ptr<UIView>& b, A ba,
                 CGFloat mult, CGFloat c, UILayoutPriority p = UILayoutPriorityRequired) {
    auto k = NSLayoutConstraint::make(a, aa, rel, b, ba, mult, c);
    k->setPriority(p);
    k->setGenerated(true);
    out.push_back(k);
  };
  using R = NSLayoutRelation;
  add(shown.front(), lead, R::equal, self, lead, 1, inLead);
  // The stack is the first item so that the inset stays positive: trailing = last view's trailing
  // + 10 for a margin of 10.
  add(self, trail, R::equal, shown.back(), trail, 1, inTrail);
  for (size_t i = 1; i < shown.size(); ++i) {
    auto& prev = shown[i - 1];
    auto& next = shown[i];
    // The two equal modes take the spacing as a minimum, since their gaps may grow; the fill modes
    // fix it.
    switch (distribution_) {
      case UIStackViewDistribution::equalSpacing:
        add(next, lead, R::greaterThanOrEqual, prev, trail, 1, spacing_);
        break;
      case UIStackViewDistribution::equalCentering:
        add(next, lead, R::greaterThanOrEqual, prev, trail, 1, spacing_);
        break;
      default: add(next, lead, R::equal, prev, trail, 1, spacing_);
    }
  }
  if (distribution_ == UIStackViewDistribution::fillEqually)
    for (size_t i = 1; i < shown.size(); ++i) add(shown[i], size, R::equal, shown[0], size, 1, 0);
  if (distribution_ == UIStackViewDistribution::fillProportionally) {
    // Ratios are to the first view: intrinsic widths 50 and 100 give the second a multiplier of 2.
    // A first size of zero or less makes no usable ratio, so none is added. At 999 a ratio yields
    // to a required constraint.
    CGFloat base = h ? shown[0]->intrinsicContentSize().width : shown[0]->intrinsicContentSize().height;
    for (size_t i = 1; i < shown.size() && base > 0; ++i) {
      CGFloat mine = h ? shown[i]->intrinsicContentSize().width : shown[i]->intrinsicContentSize().height;
      if (mine > 0) add(shown[i], size, R::equal, shown[0], size, mine / base, 0, 999);
    }
  }
  bool equalSpacing = distribution_ == UIStackViewDistribution::equalSpacing;
  bool equalCentering = distribution_ == UIStackViewDistribution::equalCentering;
  if ((equalSpacing || equalCentering) && shown.size() > 1) {
    // Gaps are pulled weakly to the spacing, so a stack nothing sizes stays compact.
    for (size_t i = 1; i < shown.size(); ++i)
      add(shown[i], lead, R::equal, shown[i - 1], trail, 1, spacing_, UILayoutPriorityDefaultLow - 2);
    // Each spacer runs between neighbours' facing edges (equal spacing) or centres (equal
    // centering); the spacers' lengths are made equal above that pull, below the views' hugging.
    A from = equalSpacing ? trail : center, to = equalSpacing ? lead : center;
    auto addGuide = [&](const std::shared_ptr<UILayoutGuide>& g, A ga, const std::shared_ptr<UIView>& v, A va,
                        UILayoutPriority p) {
      auto k = NSLayoutConstraint::make(NSLayoutItem{{}, g}, ga, R::equal, NSLayoutItem{v, {}}, va, 1, 0);
      k->setPriority(p);
      k->setGenerated(true);
      out.push_back(k);
    };
    // Take widths 20, 40 and 60 in a 200 wide row without margins. Equal spacing shares the free
    // 80 as two gaps of 40. Equal centering puts the centres at 10, 90 and 170, so the gaps are 50
    // and 30.
    for (size_t i = 1; i < shown.size() && i - 1 < spacers_.size(); ++i) {
      auto& g = spacers_[i - 1];
      addGuide(g, lead, shown[i - 1], from, UILayoutPriorityRequired);
      addGuide(g, trail, shown[i], to, UILayoutPriorityRequired);
      if (i > 1) {
        auto k =
            NSLayoutConstraint::make(NSLayoutItem{{}, g}, size, R::equal, NSLayoutItem{{}, spacers_[0]}, size, 1, 0);
        k->setPriority(UILayoutPriorityDefaultLow - 1);
        k->setGenerated(true);
        out.push_back(k);
      }
    }
  }
  (void)center;
  for (auto& v : shown) {
    switch (alignment_) {
      case UIStackViewAlignment::fill:
        add(v, crossLead, R::equal, self, crossLead, 1, inCrossLead);
        add(self, crossTrail, R::equal, v, crossTrail, 1, inCrossTrail);
        break;
      case UIStackViewAlignment::center:
        // Centres the view between the margins: 20 above and 10 below move it down by 5. The two
        // inequalities after it keep it inside them.
        add(v, crossCenter, R::equal, self, crossCenter, 1, (inCrossLead - inCrossTrail) / 2);
        add(v, crossLead, R::greaterThanOrEqual, self, crossLead, 1, inCrossLead);
        add(self, crossTrail, R::greaterThanOrEqual, v, crossTrail, 1, inCrossTrail);
        break;
      case UIStackViewAlignment::trailing:
      case UIStackViewAlignment::lastBaseline:
        add(self, crossTrail, R::equal, v, crossTrail, 1, inCrossTrail);
        add(v, crossLead, R::greaterThanOrEqual, self, crossLead, 1, inCrossLead);
        break;
      default:
        add(v, crossLead, R::equal, self, crossLead, 1, inCrossLead);
        add(self, crossTrail, R::greaterThanOrEqual, v, crossTrail, 1, inCrossTrail);
        break;
    }
    // The stack hugs its tallest arranged view across when nothing else sizes it.
    if (alignment_ != UIStackViewAlignment::fill)
      add(self, crossSize, R::equal, v, crossSize, 1, inCrossLead + inCrossTrail, 1);
  }
}
