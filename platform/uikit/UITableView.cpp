#include "platform/uikit/UITableView.h"

#include "platform/foundation/OSLog.h"
#include "platform/uikit/UINib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
void report(const std::string& message) {
  static const OSLog log("UIKit", "table");
  log.write(OSLogType::error, message);
}

std::string describe(IndexPath ip) {
  return "row " + std::to_string(ip.row) + " of section " + std::to_string(ip.section);
}
}  // namespace

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> d) {
  dataSource_ = std::move(d);
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setTableDelegate(std::weak_ptr<UITableViewDelegate> d) {
  delegate_ = d;
  setDelegate(std::weak_ptr<UIScrollViewDelegate>(d.lock()));
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  registry_[reuseIdentifier] = [nibName](const std::string& id) -> std::shared_ptr<UITableViewCell> {
    auto nib = UINib::make(nibName);
    if (!nib) return nullptr;
    for (auto& o : nib->instantiate(nullptr))
      if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(o)) {
        if (!cell->reuseIdentifier()) cell->setReuseIdentifier(id);
        return cell;
      }
    return nullptr;
  };
}

void UITableView::registerClass(std::function<std::shared_ptr<UITableViewCell>(const std::string&)> make,
                                const std::string& reuseIdentifier) {
  registry_[reuseIdentifier] = std::move(make);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& id) {
  auto& pool = pool_[id];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = registry_.find(id);
  if (it == registry_.end()) return nullptr;
  auto cell = it->second(id);
  if (cell && !cell->reuseIdentifier()) cell->setReuseIdentifier(id);
  return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& id, IndexPath) {
  auto cell = dequeueReusableCell(id);
  if (!cell) {
    std::fprintf(stderr, "unable to dequeue a cell with identifier %s - register a nib or a class for it\n",
                 id.c_str());
    std::abort();
  }
  return cell;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  if (cell->reuseIdentifier()) pool_[*cell->reuseIdentifier()].push_back(cell);
}

void UITableView::reloadData() {
  needsReload_ = true;
  selected_.reset();
  setNeedsLayout();
}

void UITableView::loadCountsIfNeeded() {
  if (!needsReload_) return;
  needsReload_ = false;
  for (auto& [ip, cell] : visible_) {
    cell->setSelected(false);
    enqueue(cell);
  }
  visible_.clear();
  counts_.clear();
  auto ds = dataSource();
  if (ds) {
    long sections = std::max(0L, ds->numberOfSections(*this));
    for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, ds->numberOfRows(*this, s)));
  }
  geometryValid_ = false;
  layoutCells();
}

long UITableView::numberOfRows(long section) const {
  if (section < 0 || section >= long(counts_.size())) return 0;
  return counts_[size_t(section)];
}

bool UITableView::inRange(IndexPath ip) const {
  return ip.section >= 0 && ip.section < long(counts_.size()) && ip.row >= 0 && ip.row < counts_[size_t(ip.section)];
}

void UITableView::computeGeometry() const {
  if (geometryValid_) return;
  geometryValid_ = true;
  Geometry g;
  auto self = std::const_pointer_cast<UITableView>(std::static_pointer_cast<const UITableView>(selfView()));
  auto d = tableDelegate();
  CGFloat y = headerView_ ? headerView_->frame().size.height : 0;
  for (size_t s = 0; s < counts_.size(); ++s) {
    CGFloat hh = sectionHeaderHeight_;
    if (d)
      if (auto h = d->heightForHeader(*self, long(s))) hh = *h;
    if (hh > 0 && hh > CGFloatLeastNonzeroMagnitude) hh += headerTopPadding_;
    g.headerTop.push_back(y);
    g.headerHeight.push_back(hh);
    y += hh;
    g.rowTop.emplace_back();
    g.rowHeight.emplace_back();
    for (long r = 0; r < counts_[s]; ++r) {
      CGFloat h = rowHeight_;
      if (d)
        if (auto rh = d->heightForRow(*self, {r, long(s)})) h = *rh;
      if (h < 0) h = estimatedRowHeight_;
      g.rowTop.back().push_back(y);
      g.rowHeight.back().push_back(h);
      y += h;
    }
    CGFloat fh = sectionFooterHeight_;
    if (d)
      if (auto f = d->heightForFooter(*self, long(s))) fh = *f;
    g.footerHeight.push_back(fh);
    y += fh;
  }
  if (footerView_) y += footerView_->frame().size.height;
  g.total = y;
  geometry_ = std::move(g);
}

CGSize UITableView::contentSize() const {
  computeGeometry();
  return {bounds().size.width, geometry_.total};
}

CGRect UITableView::rectForRow(IndexPath ip) const {
  computeGeometry();
  if (!inRange(ip)) return CGRect::null();
  return {0, geometry_.rowTop[size_t(ip.section)][size_t(ip.row)], bounds().size.width,
          geometry_.rowHeight[size_t(ip.section)][size_t(ip.row)]};
}

void UITableView::layoutCells() {
  if (needsReload_) return loadCountsIfNeeded();
  computeGeometry();
  auto ds = dataSource();
  CGRect visible = bounds();
  std::map<IndexPath, std::shared_ptr<UITableViewCell>> next;
  std::vector<IndexPath> wanted;
  for (size_t s = 0; s < counts_.size(); ++s)
    for (long r = 0; r < counts_[s]; ++r) {
      CGFloat top = geometry_.rowTop[s][size_t(r)], h = geometry_.rowHeight[s][size_t(r)];
      if (top + h <= visible.origin.y || top >= visible.origin.y + visible.size.height) continue;
      wanted.push_back({r, long(s)});
    }
  // Cells that scrolled away go back to the pool first, so the rows coming in can reuse them.
  for (auto& [ip, cell] : visible_)
    if (std::find(wanted.begin(), wanted.end(), ip) == wanted.end()) enqueue(cell);
  for (auto& ip : wanted) {
    std::shared_ptr<UITableViewCell> cell;
    bool fresh = false;
    if (auto it = visible_.find(ip); it != visible_.end())
      cell = it->second;
    else if (ds) {
      cell = ds->cellForRow(*this, ip);
      fresh = true;
    }
    if (!cell) continue;
    CGRect r = rectForRow(ip);
    cell->setFrame(r);
    if (cell->superview().get() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
    cell->setSelected(selected_ == ip);
    next[ip] = cell;
    if (fresh)
      if (auto d = tableDelegate()) d->willDisplay(*this, *cell, ip);
  }
  visible_ = std::move(next);
}

std::shared_ptr<UITableViewCell> UITableView::cellForRow(IndexPath ip) {
  loadCountsIfNeeded();
  if (!inRange(ip)) {
    report("Asked for " + describe(ip) + " beyond the table's data");
    return nullptr;
  }
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
  loadCountsIfNeeded();
  std::vector<std::shared_ptr<UITableViewCell>> out;
  for (auto& [ip, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
  loadCountsIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
  for (auto& [ip, c] : visible_)
    if (c.get() == &cell) return ip;
  return std::nullopt;
}

std::optional<IndexPath> UITableView::indexPathForRow(CGPoint p) const {
  computeGeometry();
  for (size_t s = 0; s < counts_.size(); ++s)
    for (long r = 0; r < counts_[s]; ++r) {
      CGFloat top = geometry_.rowTop[s][size_t(r)], h = geometry_.rowHeight[s][size_t(r)];
      if (p.y >= top && p.y < top + h) return IndexPath{r, long(s)};
    }
  return std::nullopt;
}

void UITableView::selectRow(std::optional<IndexPath> ip, bool animated, UITableViewScrollPosition position) {
  loadCountsIfNeeded();
  if (selected_)
    if (auto it = visible_.find(*selected_); it != visible_.end()) it->second->setSelected(false, animated);
  selected_.reset();
  if (!ip || !inRange(*ip)) return;
  selected_ = ip;
  if (auto it = visible_.find(*ip); it != visible_.end()) it->second->setSelected(true, animated);
  if (position != UITableViewScrollPosition::none) scrollToRow(*ip, position, animated);
}

void UITableView::deselectRow(IndexPath ip, bool animated) {
  if (selected_ != ip) return;
  selected_.reset();
  if (auto it = visible_.find(ip); it != visible_.end()) it->second->setSelected(false, animated);
}

void UITableView::tapRow(IndexPath ip) {
  loadCountsIfNeeded();
  if (!allowsSelection_ || !inRange(ip)) return;
  if (auto it = visible_.find(ip); it != visible_.end() && !it->second->isUserInteractionEnabled()) return;
  auto keep = selfView();
  auto d = tableDelegate();
  if (selected_ && *selected_ != ip) {
    auto old = *selected_;
    deselectRow(old, false);
    if (d) d->didDeselectRow(*this, old);
  }
  selectRow(ip, false, UITableViewScrollPosition::none);
  if (d) d->didSelectRow(*this, ip);
}

void UITableView::scrollToRow(IndexPath ip, UITableViewScrollPosition position, bool animated) {
  CGRect r = rectForRow(ip);
  if (r.isNull()) return;
  CGFloat y = r.origin.y;
  if (position == UITableViewScrollPosition::bottom)
    y = r.origin.y + r.size.height - bounds().size.height;
  else if (position == UITableViewScrollPosition::middle)
    y = r.origin.y + r.size.height / 2 - bounds().size.height / 2;
  CGFloat max = std::max<CGFloat>(0, contentSize().height - bounds().size.height);
  setContentOffset({contentOffset().x, std::clamp<CGFloat>(y, 0, max)}, animated);
}

void UITableView::setRowHeight(CGFloat h) {
  rowHeight_ = h;
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(CGFloat h) {
  sectionHeaderHeight_ = h;
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setSectionFooterHeight(CGFloat h) {
  sectionFooterHeight_ = h;
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setSectionHeaderTopPadding(CGFloat p) {
  headerTopPadding_ = p;
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> v) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = std::move(v);
  if (headerView_) addSubview(headerView_);
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> v) {
  if (footerView_) footerView_->removeFromSuperview();
  footerView_ = std::move(v);
  if (footerView_) addSubview(footerView_);
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  geometryValid_ = false;
  computeGeometry();
  CGFloat w = bounds().size.width;
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (headerView_) headerView_->setFrame({0, 0, w, headerView_->frame().size.height});
  if (footerView_)
    footerView_->setFrame({0, geometry_.total - footerView_->frame().size.height, w, footerView_->frame().size.height});
  layoutCells();
}

void UITableView::touchesEnded(const UITouches& touches) {
  if (touches.empty()) return;
  if (auto ip = indexPathForRow(touches.front()->location(this))) tapRow(*ip);
}
