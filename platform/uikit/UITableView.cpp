/*
 * Shows a data source's rows as reusable cells placed in the part of the content in view. State is
 * refreshed in stages, each behind a flag: loadCountsIfNeeded() asks for the counts,
 * computeGeometry() turns heights into positions, and layoutCells() places cells, section views
 * and filler lines from them. Row heights come from the delegate's kept answers or, for
 * self-sizing rows, from measured_, which fills as cells are made. Setters clear the flags they
 * affect and request a layout, so code that reads geometry_ has to run after computeGeometry().
 */
#include "platform/uikit/UITableView.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
void report(const std::string& message) {
  static const OSLog log("UIKit", "table");
  log.write(OSLogType::error, message);
}

std::string describe(IndexPath ip) {
  return "row " + std::to_string(ip.row) + " of section " + std::to_string(ip.section);
}

const UIColor& defaultSeparatorColor() {
  static const UIColor color(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.29);
  return color;
}
}  // namespace

// ---- Section headers and footers ----

void UITableViewHeaderFooterView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  // A second call keeps the existing content view rather than adding another.
  if (contentView_) return;
  contentView_ = UIView::make(bounds());
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(contentView_);
}

std::shared_ptr<UILabel> UITableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ = UIView::make<UILabel>();
    textLabel_->setFont(UIFont::systemFont(13));
    textLabel_->setTextColor(UIColor::systemGray());
    contentView_->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

void UITableViewHeaderFooterView::layoutSubviews() {
  UIView::layoutSubviews();
  if (!textLabel_) return;
  CGRect b = contentView_->bounds();
  // The label sits 16 in from both sides and 6 above the bottom: in a height of 38, text 16 tall
  // starts at 16. In a height of 20 that would be -2, so it starts at 0.
  CGFloat h = std::min(b.size.height, textLabel_->sizeThatFits({b.size.width - 32, 0}).height);
  textLabel_->setFrame({16, b.size.height - h - 6 > 0 ? b.size.height - h - 6 : 0, b.size.width - 32, h});
}

// ---- Table ----

void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> d) {
  dataSource_ = std::move(d);
  // Nothing is asked yet: the counts load at the next layout or query. Unlike reloadData(), this
  // leaves the selection alone.
  needsReload_ = true;
  setNeedsLayout();
}

void UITableView::setTableDelegate(std::weak_ptr<UITableViewDelegate> d) {
  delegate_ = d;
  // The same object serves the scroll view under its base type; an expired pointer locks to null
  // and leaves an empty one there.
  setDelegate(std::weak_ptr<UIScrollViewDelegate>(d.lock()));
  invalidateHeights();
}

void UITableView::registerNib(const std::string& nibName, const std::string& reuseIdentifier) {
  // The file is read once, here; every cell is made from what it said then.
  auto nib = UINib::make(nibName);
  // A call makes a new set of objects from the shared nib and takes the first that is a cell. A
  // null nib yields null, which dequeueReusableCell() passes on.
  registry_[reuseIdentifier] = [nib](const std::string& id) -> std::shared_ptr<UITableViewCell> {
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
  // A later registration under the same identifier replaces the earlier one, nib or class; cells
  // already pooled stay.
  registry_[reuseIdentifier] = std::move(make);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCell(const std::string& id) {
  auto& pool = pool_[id];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    // A pooled cell is reset before it is handed out; a newly made one is not.
    cell->prepareForReuse();
    return cell;
  }
  auto it = registry_.find(id);
  if (it == registry_.end()) return nullptr;
  auto cell = it->second(id);
  // enqueue() files a cell under its own identifier, so one without would not come back to this
  // pool.
  if (cell && !cell->reuseIdentifier()) cell->setReuseIdentifier(id);
  return cell;
}

// The index path just picks this overload. The caller gets a cell or the process ends; null is not
// returned.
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
  // A cell without an identifier is not pooled, and the table lets go of it.
  if (cell->reuseIdentifier()) pool_[*cell->reuseIdentifier()].push_back(cell);
}

void UITableView::reloadData() {
  needsReload_ = true;
  // An index path is a position, and after a reload it may name another row.
  selected_.reset();
  // The counts, the geometry and the content size are the new data's at once; the cells follow
  // at the next layout or when asked for.
  loadCountsIfNeeded();
  setNeedsLayout();
}

void UITableView::loadCountsIfNeeded() {
  if (!needsReload_) return;
  // Cleared before the data source is called, so a count it asks the table for does not start a
  // second load.
  needsReload_ = false;
  for (auto& [ip, cell] : visible_) {
    // The old cells go to the pool deselected, ready to serve the new rows.
    cell->setSelected(false);
    enqueue(cell);
  }
  visible_.clear();
  for (auto* views : {&headers_, &footers_}) {
    for (auto& [section, v] : *views)
      if (v) v->removeFromSuperview();
    views->clear();
  }
  measured_.clear();
  answersValid_ = false;
  counts_.clear();
  auto ds = dataSource();
  if (ds) {
    // Negative counts become 0, and without a data source there are no sections.
    long sections = std::max(0L, ds->numberOfSections(*this));
    for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, ds->numberOfRows(*this, s)));
  }
  geometryValid_ = false;
  cellsStale_ = true;
  syncContentSize();
}

void UITableView::loadCellsIfNeeded() {
  loadCountsIfNeeded();
  if (cellsStale_) layoutCells();
}

void UITableView::syncContentSize() {
  computeGeometry();
  CGSize size{bounds().size.width, geometry_.total};
  if (size == contentSize()) return;
  setContentSize(size);
  // Content that shrank under the offset (a reload back on estimated heights, rows gone) brings
  // the offset back to its new end, as the phone's does unless a finger holds it: left beyond,
  // the table would show no row, and a row it does not show is never measured again.
  if (isDragging() || isDecelerating()) return;
  CGPoint offset = contentOffset();
  // The furthest offset: content 900 tall in a 500 tall view with a bottom inset of 20 ends at
  // 420, so an offset of 600 moves there. Content of 300 would give -180, so with no top inset the
  // end is 0.
  const CGFloat end = std::max(-contentInset().top, size.height + contentInset().bottom - bounds().size.height);
  if (offset.y > end) setContentOffset({offset.x, end});
}

long UITableView::numberOfSections() const {
  // A pending reload is settled before the count is read, even through a const table.
  const_cast<UITableView*>(this)->loadCountsIfNeeded();
  return long(counts_.size());
}

long UITableView::numberOfRows(long section) const {
  const_cast<UITableView*>(this)->loadCountsIfNeeded();
  if (section < 0 || section >= long(counts_.size())) return 0;
  return counts_[size_t(section)];
}

// Returns true when the caller must stop. The counts have to be loaded first, as inRange() reads
// counts_ as it stands.
bool UITableView::refuseStale(IndexPath ip, const char* operation) const {
  if (inRange(ip)) return false;
  // The phone raises here; a test stops, as it does for a touch off the main thread.
  std::string message = std::string(operation) + ": " + describe(ip) + " is beyond the table's data (" +
                        std::to_string(counts_.size()) + " sections)";
  report(message);
  if (Environment::current().isOffMainFatal()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
  }
  return true;
}

bool UITableView::inRange(IndexPath ip) const {
  return ip.section >= 0 && ip.section < long(counts_.size()) && ip.row >= 0 && ip.row < counts_[size_t(ip.section)];
}

std::shared_ptr<UIView> UITableView::sectionView(long section, bool header) const {
  auto& cache = header ? headers_ : footers_;
  // A null entry counts too: it records that the section has no view, so the delegate and data
  // source are not asked again until a reload.
  if (auto it = cache.find(section); it != cache.end()) return it->second;
  auto self = std::const_pointer_cast<UITableView>(std::static_pointer_cast<const UITableView>(selfView()));
  std::shared_ptr<UIView> view;
  if (auto d = tableDelegate()) view = header ? d->viewForHeader(*self, section) : d->viewForFooter(*self, section);
  if (!view)
    if (auto ds = dataSource())
      if (auto title = header ? ds->titleForHeader(*self, section) : ds->titleForFooter(*self, section)) {
        // The frame's height matters: sectionViewHeight() falls back on it for a view without
        // constraints.
        auto made = UIView::make<UITableViewHeaderFooterView>(
            CGRect{0, 0, bounds().size.width, style_ == UITableViewStyle::plain ? 28.0 : 38.0});
        made->textLabel()->setText(*title);
        view = made;
      }
  cache[section] = view;
  return view;
}

CGFloat UITableView::sectionViewHeight(long section, bool header) const {
  auto self = std::const_pointer_cast<UITableView>(std::static_pointer_cast<const UITableView>(selfView()));
  std::optional<CGFloat> asked;
  if (auto d = tableDelegate())
    asked = header ? d->heightForHeader(*self, section) : d->heightForFooter(*self, section);
  CGFloat set = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  // An answer of 0 or more wins; the property applies when the delegate gave none. A negative
  // answer skips the property: -1 with a set height of 40 goes on to measure the view.
  if (asked && *asked >= 0) return *asked;
  if (!asked && set > 0) return set;
  auto view = sectionView(section, header);
  if (!view) return 0;
  // A view sized by constraints takes their height at the table's width; others keep their own.
  std::function<bool(const UIView&)> constrained = [&](const UIView& v) {
    // One descendant laid out by constraints is enough. std::function lets the lambda call itself.
    return std::any_of(v.subviews().begin(), v.subviews().end(),
                       [&](auto& s) { return !s->translatesAutoresizingMaskIntoConstraints() || constrained(*s); });
  };
  if (constrained(*view)) {
    // The width is required and the height pulls weakly to 0, so the constraints decide it. A
    // result of 0 or less falls back on the frame.
    CGFloat h = view->systemLayoutSizeFitting({bounds().size.width, 0}, UILayoutPriorityRequired,
                                              UILayoutPriorityFittingSizeLevel)
                    .height;
    if (h > 0) return h;
  }
  return view->frame().size.height;
}

void UITableView::invalidateHeights() {
  // The delegate is asked again, but measured_ stays: measured rows keep their height until a
  // reload or a new width.
  answersValid_ = false;
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::computeGeometry() const {
  if (geometryValid_) return;
  // Set before the delegate and data source are called, so a request for geometry from inside them
  // does not start this again. The result is built aside and replaces geometry_ whole at the end.
  geometryValid_ = true;
  auto self = std::const_pointer_cast<UITableView>(std::static_pointer_cast<const UITableView>(selfView()));
  auto d = tableDelegate();
  if (!answersValid_) {
    // The delegate's heights are asked once a load, not on every pass.
    answersValid_ = true;
    answers_.assign(counts_.size(), {});
    for (size_t s = 0; s < counts_.size(); ++s)
      for (long r = 0; r < counts_[s]; ++r) {
        // The delegate's answer wins over rowHeight_. A negative height is stored as it is and
        // marks a self-sizing row.
        CGFloat h = rowHeight_;
        if (d)
          if (auto rh = d->heightForRow(*self, {r, long(s)})) h = *rh;
        answers_[s].push_back(h);
      }
  }
  Geometry g;
  // Positions run down the content: a header view of 50, an unpadded section header of 28 and two
  // rows of 44 put the rows at 78 and 122 and the section footer at 166.
  CGFloat y = headerView_ ? headerView_->frame().size.height : 0;
  for (size_t s = 0; s < counts_.size(); ++s) {
    CGFloat hh = sectionViewHeight(long(s), true);
    // The padding becomes part of the header's height. Delegates return the least nonzero value to
    // mean no header, so that gets no padding.
    if (hh > 0 && hh > CGFloatLeastNonzeroMagnitude) hh += headerTopPadding_;
    g.headerTop.push_back(y);
    g.headerHeight.push_back(hh);
    y += hh;
    g.rowTop.emplace_back();
    g.rowHeight.emplace_back();
    for (long r = 0; r < counts_[s]; ++r) {
      CGFloat h = answers_[s][size_t(r)];
      if (h < 0) {
        // A measured height comes first, then the estimate. The estimate is not stored in
        // measured_, so placeCells() still measures the row when it shows.
        IndexPath ip{r, long(s)};
        if (auto m = measured_.find(ip); m != measured_.end())
          h = m->second;
        else if (estimatedRowHeight_ > 0)
          h = estimatedRowHeight_;
        else if (auto ds = dataSource()) {
          // No estimate: the row's cell is made now to be measured, then kept for reuse.
          h = 44;
          if (auto cell = ds->cellForRow(*self, ip)) {
            h = cell->fittingHeight(bounds().size.width).value_or(44);
            self->enqueue(cell);
          }
          // Noted even when it is the fallback of 44, so the row's cell is not made again for
          // measuring.
          measured_[ip] = h;
        }
      }
      g.rowTop.back().push_back(y);
      g.rowHeight.back().push_back(h);
      y += h;
    }
    g.footerTop.push_back(y);
    CGFloat fh = sectionViewHeight(long(s), false);
    g.footerHeight.push_back(fh);
    y += fh;
  }
  if (footerView_) y += footerView_->frame().size.height;
  g.total = y;
  geometry_ = std::move(g);
}

CGRect UITableView::rectForRow(IndexPath ip) const {
  const_cast<UITableView*>(this)->loadCountsIfNeeded();
  computeGeometry();
  if (!inRange(ip)) return CGRect::null();
  return {0, geometry_.rowTop[size_t(ip.section)][size_t(ip.row)], bounds().size.width,
          geometry_.rowHeight[size_t(ip.section)][size_t(ip.row)]};
}

// Gives the header's resting place in the content, not the place where a plain table floats it.
CGRect UITableView::rectForHeader(long section) const {
  computeGeometry();
  if (section < 0 || section >= long(counts_.size())) return CGRect::null();
  return {0, geometry_.headerTop[size_t(section)], bounds().size.width, geometry_.headerHeight[size_t(section)]};
}

CGRect UITableView::rectForFooter(long section) const {
  computeGeometry();
  if (section < 0 || section >= long(counts_.size())) return CGRect::null();
  return {0, geometry_.footerTop[size_t(section)], bounds().size.width, geometry_.footerHeight[size_t(section)]};
}

// Finds a view that is in the table now. One scrolled away stays cached but gives null, and none
// is made here.
std::shared_ptr<UIView> UITableView::headerView(long section) const {
  auto it = headers_.find(section);
  return it != headers_.end() && it->second && it->second->superview().get() == this ? it->second : nullptr;
}

std::shared_ptr<UIView> UITableView::footerView(long section) const {
  auto it = footers_.find(section);
  return it != footers_.end() && it->second && it->second->superview().get() == this ? it->second : nullptr;
}

void UITableView::styleSeparator(UITableViewCell& cell, IndexPath ip) const {
  auto line = cell.separatorView();
  if (!line) return;
  // Grouped sections end on their own edge: no line under the last row.
  bool last = ip.row + 1 == numberOfRows(ip.section);
  line->setHidden(separatorStyle_ == UITableViewCellSeparatorStyle::none ||
                  (style_ != UITableViewStyle::plain && last));
  if (separatorColor_) line->setBackgroundColor(separatorColor_);
  cell.setSeparatorInset(separatorInset_);
}

// Returns true when a row measured differently from what the geometry had; the caller must then
// recompute and place again.
bool UITableView::placeCells() {
  computeGeometry();
  auto ds = dataSource();
  CGRect visible = bounds();
  std::map<IndexPath, std::shared_ptr<UITableViewCell>> next;
  std::vector<IndexPath> wanted;
  for (size_t s = 0; s < counts_.size(); ++s) {
    auto& tops = geometry_.rowTop[s];
    // Rows are in order: start at the first that ends below the top of the visible rect.
    auto first = std::upper_bound(tops.begin(), tops.end(), visible.origin.y);
    // The search finds the first row starting below the offset, and one step back is the row that
    // may cross it: tops 0, 44, 88 and offset 50 give index 2, then row 1.
    size_t r = first == tops.begin() ? 0 : size_t(first - tops.begin()) - 1;
    for (; r < tops.size(); ++r) {
      CGFloat top = tops[r], h = geometry_.rowHeight[s][r];
      // Later rows of the section start no higher, so none of them can be in view.
      if (top >= visible.origin.y + visible.size.height) break;
      if (top + h <= visible.origin.y) continue;
      wanted.push_back({long(r), long(s)});
    }
  }
  // Cells that scrolled away go back to the pool first, so the rows coming in can reuse them.
  for (auto& [ip, cell] : visible_)
    if (std::find(wanted.begin(), wanted.end(), ip) == wanted.end()) enqueue(cell);
  bool remeasured = false;
  CGFloat width = bounds().size.width;
  for (auto& ip : wanted) {
    // Rows staying in view keep their cell; the data source is asked for those coming in.
    std::shared_ptr<UITableViewCell> cell;
    bool fresh = false;
    if (auto it = visible_.find(ip); it != visible_.end())
      cell = it->second;
    else if (ds) {
      cell = ds->cellForRow(*this, ip);
      fresh = true;
    }
    if (!cell) continue;
    // Estimated rows get their true height here, once. An estimate of 60 and a fitting height of
    // 84 set remeasured, while the frame below still has 60 until the next round.
    if (answers_[size_t(ip.section)][size_t(ip.row)] < 0 && !measured_.count(ip)) {
      CGFloat h = cell->fittingHeight(width).value_or(44);
      measured_[ip] = h;
      if (h != geometry_.rowHeight[size_t(ip.section)][size_t(ip.row)]) remeasured = true;
    }
    cell->setFrame(rectForRow(ip));
    // Cells go in just above the background view, so section views, which are added on top, cover
    // them.
    if (cell->superview().get() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
    // A pooled cell may carry another row's state, so this is set either way.
    cell->setSelected(selected_ == ip);
    styleSeparator(*cell, ip);
    next[ip] = cell;
    // The delegate is told once the cell has its frame and state, and not again while the row
    // stays in view.
    if (fresh)
      if (auto d = tableDelegate()) d->willDisplay(*this, *cell, ip);
  }
  // A row whose cell came back null is left out, so the next pass asks for it again.
  visible_ = std::move(next);
  return remeasured;
}

void UITableView::placeSectionViews() {
  CGRect visible = bounds();
  CGFloat w = bounds().size.width;
  for (size_t s = 0; s < counts_.size(); ++s) {
    for (bool header : {true, false}) {
      // Take a plain header at 100, 28 tall, with its section's footer at 500 and no inset.
      // Scrolled to 300 it floats at 300; at 490 the end of the section holds it back at 472.
      CGFloat top = header ? geometry_.headerTop[s] : geometry_.footerTop[s];
      CGFloat h = header ? geometry_.headerHeight[s] : geometry_.footerHeight[s];
      // Plain headers float: they stay at the top while their section's rows pass under them.
      if (header && style_ == UITableViewStyle::plain)
        top = std::max(top, std::min(visible.minY() + contentInset().top, geometry_.footerTop[s] - h));
      bool onScreen = h > 0 && top < visible.maxY() && top + h > visible.minY();
      auto& cache = header ? headers_ : footers_;
      auto cached = cache.find(long(s));
      // Off screen the view leaves the table but stays cached, so the same one returns.
      if (!onScreen) {
        if (cached != cache.end() && cached->second) cached->second->removeFromSuperview();
        continue;
      }
      auto view = sectionView(long(s), header);
      if (!view) continue;
      view->setFrame({0, top, w, h});
      if (view->superview().get() != this) addSubview(view);
    }
  }
}

void UITableView::placeFillers() {
  // A plain table without a footer view ruled on below its last row, a line a row height apart.
  std::vector<CGFloat> bottoms;
  CGRect visible = bounds();
  if (style_ == UITableViewStyle::plain && separatorStyle_ == UITableViewCellSeparatorStyle::singleLine &&
      !footerView_) {
    CGFloat step = rowHeight_ > 0 ? rowHeight_ : 44;
    // Line k lies k steps below the content. With content ending at 100, a step of 44 and a view
    // from 0 to 300, k starts at 1 and gives 144, 188, 232 and 276. Scrolled well past the end, it
    // starts at the first line in view.
    CGFloat first = std::max<CGFloat>(1, std::ceil((visible.minY() - geometry_.total) / step));
    // The cap bounds the number of line views when the step is tiny.
    for (CGFloat k = first; bottoms.size() < 256; ++k) {
      CGFloat y = geometry_.total + k * step;
      // The tolerance keeps a line that rounding puts just past the bottom edge.
      if (y > visible.maxY() + 1e-6) break;
      bottoms.push_back(y);
    }
  }
  while (fillers_.size() > bottoms.size()) {
    fillers_.back()->removeFromSuperview();
    fillers_.pop_back();
  }
  // One device pixel: a third of a point at scale 3.
  CGFloat hairline = 1 / UIScreen::main().scale();
  CGFloat width = std::max<CGFloat>(0, visible.size.width - separatorInset_.left - separatorInset_.right);
  for (size_t i = 0; i < bottoms.size(); ++i) {
    if (i == fillers_.size()) {
      auto line = UIView::make();
      line->setUserInteractionEnabled(false);
      insertSubview(line, (backgroundView_ ? 1 : 0) + i);
      fillers_.push_back(line);
    }
    fillers_[i]->setBackgroundColor(separatorColor_.value_or(defaultSeparatorColor()));
    fillers_[i]->setFrame({separatorInset_.left, bottoms[i] - hairline, width, hairline});
  }
}

// Placing repeats until no height changes, at most four times. With an estimate of 100, true
// heights of 50 and a view 200 tall, the rounds show 2, 3, 4 and 4 rows, and the last measures
// nothing new.
void UITableView::layoutCells() {
  loadCountsIfNeeded();
  // Cleared first, so a data source asking for visibleCells() while cells are being placed does
  // not start another layout.
  cellsStale_ = false;
  // A shown self-sizing row that measured other than its estimate moves the rows below it.
  for (int round = 0; round < 4 && placeCells(); ++round) geometryValid_ = false;
  placeSectionViews();
  placeFillers();
}

std::shared_ptr<UITableViewCell> UITableView::cellForRow(IndexPath ip) {
  loadCellsIfNeeded();
  if (!inRange(ip)) {
    report("Asked for " + describe(ip) + " beyond the table's data");
    return nullptr;
  }
  // A row within the data but out of view has no cell and gives null.
  auto it = visible_.find(ip);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
  loadCellsIfNeeded();
  std::vector<std::shared_ptr<UITableViewCell>> out;
  for (auto& [ip, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> UITableView::indexPathsForVisibleRows() {
  loadCellsIfNeeded();
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
  for (auto& [ip, c] : visible_)
    if (c.get() == &cell) return ip;
  return std::nullopt;
}

// Only y counts, and a row's lower edge belongs to the next one: with rows of 44 from 0, y = 44 is
// row 1. The spans of headers and footers and the space past the rows give no row.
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
  loadCellsIfNeeded();
  // Checked before anything changes, so a refused path leaves the selection as it was. The
  // delegate is not told of a selection here; tapRow() does that.
  if (ip && refuseStale(*ip, "selectRow")) return;
  if (selected_)
    if (auto it = visible_.find(*selected_); it != visible_.end()) it->second->setSelected(false, animated);
  selected_.reset();
  if (!ip) return;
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
  loadCellsIfNeeded();
  if (!allowsSelection_ || !inRange(ip)) return;
  if (auto it = visible_.find(ip); it != visible_.end() && !it->second->isUserInteractionEnabled()) return;
  // Held so that a delegate call which drops the last outside reference does not destroy the table
  // midway.
  auto keep = selfView();
  auto d = tableDelegate();
  if (selected_ && *selected_ != ip) {
    // Copied, since deselectRow() empties selected_. The delegate hears of the old row before the
    // new one is selected; tapping the selected row again reports just the selection.
    auto old = *selected_;
    deselectRow(old, false);
    if (d) d->didDeselectRow(*this, old);
  }
  selectRow(ip, false, UITableViewScrollPosition::none);
  if (d) d->didSelectRow(*this, ip);
}

void UITableView::scrollToRow(IndexPath ip, UITableViewScrollPosition position, bool animated) {
  loadCountsIfNeeded();
  if (refuseStale(ip, "scrollToRow")) return;
  CGRect r = rectForRow(ip);
  CGFloat y = r.origin.y;
  CGRect b = bounds();
  if (position == UITableViewScrollPosition::none) {
    // As little as makes the row visible; nothing when it already is.
    if (r.origin.y >= b.origin.y && r.maxY() <= b.maxY()) return;
    // A row that starts in or below the view and ends past its bottom is aligned to the bottom;
    // one starting above keeps y at its own top.
    if (r.origin.y >= b.origin.y) position = UITableViewScrollPosition::bottom;
  }
  if (position == UITableViewScrollPosition::bottom)
    y = r.origin.y + r.size.height - bounds().size.height;
  else if (position == UITableViewScrollPosition::middle)
    y = r.origin.y + r.size.height / 2 - bounds().size.height / 2;
  // In a 500 tall view, a row at 880 and 44 tall asks for 880 at the top, 652 in the middle and
  // 424 at the bottom. Content of 1000 caps the offset at 500, so the first two stop there.
  CGFloat max = std::max<CGFloat>(0, contentSize().height - bounds().size.height);
  setContentOffset({contentOffset().x, std::clamp<CGFloat>(y, 0, max)}, animated);
}

void UITableView::setRowHeight(CGFloat h) {
  if (h == rowHeight_) return;
  // The stored answers contain rowHeight_, so they have to be gathered again. A negative value
  // makes rows self-sizing where the delegate gives no height.
  rowHeight_ = h;
  invalidateHeights();
}

void UITableView::setSectionHeaderHeight(CGFloat h) {
  if (h == sectionHeaderHeight_) return;
  sectionHeaderHeight_ = h;
  invalidateHeights();
}

void UITableView::setSectionFooterHeight(CGFloat h) {
  if (h == sectionFooterHeight_) return;
  sectionFooterHeight_ = h;
  invalidateHeights();
}

void UITableView::setSectionHeaderTopPadding(CGFloat p) {
  if (p == headerTopPadding_) return;
  headerTopPadding_ = p;
  // Row answers do not include the padding, so they stay valid and just the positions are redone.
  geometryValid_ = false;
  setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle s) {
  separatorStyle_ = s;
  // Cells in view are restyled now; the filler lines follow at the layout.
  for (auto& [ip, cell] : visible_) styleSeparator(*cell, ip);
  setNeedsLayout();
}

void UITableView::setSeparatorColor(std::optional<UIColor> c) {
  separatorColor_ = std::move(c);
  for (auto& [ip, cell] : visible_) styleSeparator(*cell, ip);
  setNeedsLayout();
}

void UITableView::setSeparatorInset(UIEdgeInsets i) {
  separatorInset_ = i;
  for (auto& [ip, cell] : visible_) styleSeparator(*cell, ip);
  setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> v) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = std::move(v);
  if (headerView_) addSubview(headerView_);
  // The header view's height shifts everything below it, so the positions must be computed again.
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
  // placeCells() and placeFillers() count on the background being at index 0 when they insert from
  // 1.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (bounds().size.width != geometryWidth_) {
    // Self-sizing rows and sections are measured at the width: a new width measures again.
    geometryWidth_ = bounds().size.width;
    // The delegate's answers are kept, so it is not asked for row heights again on a new width.
    measured_.clear();
    geometryValid_ = false;
  }
  // The footer view is placed back from the end of the content, so the total has to be ready
  // first.
  computeGeometry();
  CGFloat w = bounds().size.width;
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (headerView_) headerView_->setFrame({0, 0, w, headerView_->frame().size.height});
  if (footerView_)
    footerView_->setFrame({0, geometry_.total - footerView_->frame().size.height, w, footerView_->frame().size.height});
  layoutCells();
  // The scroll view's own setter, so a subclass or an observer sees every new size.
  syncContentSize();
}

void UITableView::touchesEnded(const UITouches& touches) {
  if (touches.empty()) return;
  // The first touch decides, and a point outside the rows' spans selects nothing.
  if (auto ip = indexPathForRow(touches.front()->location(this))) tapRow(*ip);
}
