/*
 * Shows a list of options in a table laid over the active window, next to an anchor view or bar
 * button, and reports taps through callbacks. Setters store a value and mostly ask for a reload
 * and a new layout. computeLayout turns the anchor, offsets, keyboard and window into a frame,
 * which updateConstraints writes into four stored constraints. show() closes whichever other list
 * is visible, attaches this one to the window and fades it in, while hide() fades it out and then
 * detaches it. The visible list, the default animation options and the keyboard state are shared
 * through the current Environment.
 */
#include "KORVANE_PELLIX/ui/widgets/DropDown.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/ui/widgets/DropDownCell.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <algorithm>
#include <map>

namespace {

// Serves both as the name of the nib loaded in setUp and as the reuse identifier that cellForRow
// dequeues with, so changing it changes both.
constexpr const char* cellIdentifier = "DropDownCell";
// Kept free between the list and the window's top and bottom edges and the keyboard's top.
constexpr CGFloat windowMargin = 20;

// What every list of the Environment shares.
struct DropDownClassState {
  // Weak, so the shared state never keeps a list alive; once the list is destroyed, lock() gives
  // null and no list counts as visible.
  std::weak_ptr<DropDown> visible;
  unsigned entranceOptions = UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionCurveEaseOut;
  unsigned exitOptions = UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionCurveEaseIn;
};

// Reached through the current Environment rather than held in a static, so a current Environment
// is needed by whatever calls show(), hide() or the class-wide getters and setters.
DropDownClassState& classState() {
  return *Environment::current().shared<DropDownClassState>([] { return std::make_shared<DropDownClassState>(); });
}

// The frame computed for one side of the anchor.
struct Side {
  // offscreenHeight is the part of the full list height that does not fit on this side;
  // computeLayout subtracts it to get the visible height and compares it to choose between the
  // sides.
  CGFloat x = 0, y = 0, width = 0, offscreenHeight = 0;
};

}  // namespace

// ---- AnchorView ----

AnchorView::AnchorView(const std::shared_ptr<UIBarButtonItem>& item) : item_(item), isItem_(item != nullptr) {}

// Both sources are held weakly, so the result may be null and must be checked. isItem_ remembers
// which kind of anchor was given: once a bar button item is gone the answer is null, not a
// fallback to view_.
std::shared_ptr<UIView> AnchorView::plainView() const {
  if (!isItem_) return view_.lock();
  auto item = item_.lock();
  return item ? item->view() : nullptr;
}

// ---- KeyboardListener ----

std::shared_ptr<KeyboardListener> KeyboardListener::shared() {
  return Environment::current().shared<KeyboardListener>([] { return std::make_shared<KeyboardListener>(); });
}

// Unregisters by raw address because shared_from_this() no longer works inside a destructor. The
// check covers destruction that happens when there is no current Environment to ask for a
// notification center.
KeyboardListener::~KeyboardListener() {
  if (Environment::hasCurrent()) NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void KeyboardListener::startListening() {
  // Each list's setUp calls this, as does startListeningToKeyboard, so the flag keeps the handlers
  // from being registered more than once.
  if (isListening_) return;
  isListening_ = true;
  auto self = shared_from_this();
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(self, &KeyboardListener::keyboardWillShow, UIKeyboardWillShowNotification);
  center.addObserver(self, &KeyboardListener::keyboardWillHide, UIKeyboardWillHideNotification);
}

namespace {
// Gives a zero rectangle when the notification carries no end frame, so the handlers can store the
// result without a check.
CGRect endFrameOf(const Notification& notification) {
  const auto* frame = notification.value<CGRect>(UIKeyboardFrameEndUserInfoKey);
  return frame ? *frame : CGRect{};
}
}  // namespace

void KeyboardListener::keyboardWillShow(const Notification& notification) {
  isVisible_ = true;
  keyboardFrame_ = endFrameOf(notification);
}

void KeyboardListener::keyboardWillHide(const Notification& notification) {
  // The frame stored on hiding has no effect on the layout, because computeLayout applies the
  // keyboard limit only while isVisible_ is true.
  isVisible_ = false;
  keyboardFrame_ = endFrameOf(notification);
}

// ---- Class-wide state ----

std::shared_ptr<DropDown> DropDown::visibleDropDown() { return classState().visible.lock(); }
unsigned DropDown::defaultAnimationEntranceOptions() { return classState().entranceOptions; }
// Changes only the shared default. runEntrance reads the list's own animationEntranceOptions_, and
// the exit setter below relates to runExit in the same way.
void DropDown::setDefaultAnimationEntranceOptions(unsigned options) { classState().entranceOptions = options; }
unsigned DropDown::defaultAnimationExitOptions() { return classState().exitOptions; }
void DropDown::setDefaultAnimationExitOptions(unsigned options) { classState().exitOptions = options; }
void DropDown::startListeningToKeyboard() { KeyboardListener::shared()->startListening(); }

// Sets only the font; the other values come from the member initialisers of Look.
DropDown::Look DropDown::defaultLook() {
  Look look;
  look.textFont = appFont(AppFontKind::regular, 15);
  return look;
}

void DropDown::applyDefaultAppearance() {
  // Each lambda captures its own copy of the look, so it stays valid after this method returns.
  // The key strings must match the ones the setters pass to noteAppearanceOverride, since that
  // name is what ties a value set on one list to its class-wide default.
  const Look look = defaultLook();
  setAppearance<DropDown>("cellHeight", [look](DropDown& d) { d.setCellHeight(look.cellHeight); });
  setAppearance<DropDown>("tableViewBackgroundColor",
                          [look](DropDown& d) { d.setTableViewBackgroundColor(look.tableViewBackgroundColor); });
  setAppearance<DropDown>("selectionBackgroundColor",
                          [look](DropDown& d) { d.setSelectionBackgroundColor(look.selectionBackgroundColor); });
  setAppearance<DropDown>("separatorColor", [look](DropDown& d) { d.setSeparatorColor(look.separatorColor); });
  setAppearance<DropDown>("cornerRadius", [look](DropDown& d) { d.setCornerRadius(look.cornerRadius); });
  setAppearance<DropDown>("shadowColor", [look](DropDown& d) { d.setShadowColor(look.shadowColor); });
  setAppearance<DropDown>("shadowOffset", [look](DropDown& d) { d.setShadowOffset(look.shadowOffset); });
  setAppearance<DropDown>("shadowOpacity", [look](DropDown& d) { d.setShadowOpacity(look.shadowOpacity); });
  setAppearance<DropDown>("shadowRadius", [look](DropDown& d) { d.setShadowRadius(look.shadowRadius); });
  setAppearance<DropDown>("animationduration", [look](DropDown& d) { d.setAnimationduration(look.animationduration); });
  setAppearance<DropDown>("textColor", [look](DropDown& d) { d.setTextColor(look.textColor); });
  setAppearance<DropDown>("textFont", [look](DropDown& d) { d.setTextFont(look.textFont); });
}

// ---- Creation ----

std::shared_ptr<DropDown> DropDown::make(AnchorView anchorView, SelectionAction selectionAction,
                                         std::vector<std::string> dataSource, CGPoint topOffset, CGPoint bottomOffset,
                                         CellConfiguration cellConfiguration, Action cancelAction) {
  // The fields are written directly rather than through the setters, which avoids a reload and a
  // relayout for each value.
  auto list = UIView::make<DropDown>();
  list->anchorView_ = std::move(anchorView);
  list->selectionAction_ = std::move(selectionAction);
  list->dataSource_ = std::move(dataSource);
  list->topOffset_ = topOffset;
  list->bottomOffset_ = bottomOffset;
  list->cellConfiguration_ = std::move(cellConfiguration);
  list->cancelAction_ = std::move(cancelAction);
  return list;
}

DropDown::~DropDown() {
  // Removes the two keyboard observers added in setUp, by raw address because no shared pointer to
  // this object can be made any more. With no current Environment there is no center to call.
  if (Environment::hasCurrent()) NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void DropDown::initWithFrame(CGRect frame) {
  // The base class is initialised first because setUp already uses selfView() and view properties
  // such as alpha.
  UIView::initWithFrame(frame);
  setUp();
}

void DropDown::setUp() {
  // The three subviews must exist before anything else here runs: setCellNib and installDismissTap
  // use them at once. They get their parents later, in setupConstraints.
  dismissableView_ = UIView::make();
  tableViewContainer_ = UIView::make();
  tableView_ = UIView::make<UITableView>();
  auto self = std::static_pointer_cast<DropDown>(selfView());

  setCellNib(UINib::make(cellIdentifier));
  // The look waits for the first constraint pass, which builds the hierarchy it styles. The
  // list is held until then so that the step always runs.
  DispatchQueue::main().async([self] {
    self->updateConstraintsIfNeeded();
    self->setupUI();
  });
  tableView_->setRowHeight(look_.cellHeight);
  // Alpha 0 is the starting point of the entrance fade, while the hidden flag is what show() and
  // hide() test to tell whether the list is up.
  setAlpha(0);
  setHidden(true);
  installDismissTap();
  dismissMode_ = DismissMode::onTap;
  // The table gets weak references to the list. The list owns the table, so strong ones would form
  // a cycle and neither would be freed.
  tableView_->setTableDelegate(std::weak_ptr<UITableViewDelegate>(self));
  tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  KeyboardListener::shared()->startListening();
  auto& center = NotificationCenter::defaultCenter();
  // Both notifications lead to the same handler, which needs no details from them because
  // KeyboardListener records the frame and the visibility.
  center.addObserver(self, &DropDown::keyboardUpdate, UIKeyboardWillShowNotification);
  center.addObserver(self, &DropDown::keyboardUpdate, UIKeyboardWillHideNotification);
  setAccessibilityIdentifier("drop_down");
}

void DropDown::installDismissTap() {
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  auto self = std::static_pointer_cast<DropDown>(selfView());
  // The closure captures the list weakly: the list owns dismissableView_, which holds the
  // recogniser, so a strong capture would close an ownership cycle.
  tap->addTarget(std::weak_ptr<void>(self), "dismissableViewTapped", [weak = std::weak_ptr<DropDown>(self)](auto&) {
    if (auto list = weak.lock()) list->dismissableViewTapped();
  });
  dismissableView_->addGestureRecognizer(tap);
  dismissTap_ = tap;
}

// ---- Settings ----

void DropDown::setAnchorView(AnchorView anchor) {
  // The anchor, offsets and width are inputs of computeLayout and do not alter the rows, so this
  // setter and the next four ask for a relayout but no reload.
  anchorView_ = std::move(anchor);
  relayout();
}

void DropDown::setTopOffset(CGPoint offset) {
  topOffset_ = offset;
  relayout();
}

void DropDown::setBottomOffset(CGPoint offset) {
  bottomOffset_ = offset;
  relayout();
}

void DropDown::setOffsetFromWindowBottom(CGFloat offset) {
  offsetFromWindowBottom_ = offset;
  relayout();
}

void DropDown::setWidth(std::optional<CGFloat> width) {
  width_ = width;
  relayout();
}

void DropDown::setArrowIndicationX(std::optional<CGFloat> x) {
  arrowIndicationX_ = x;
  if (!x) {
    // Only detaches the arrow. The view stays cached in arrowIndication_ and is used again when a
    // position is set later.
    if (arrowIndication_) arrowIndication_->removeFromSuperview();
    return;
  }
  auto arrow = arrowIndication();
  tableViewContainer_->addSubview(arrow);
  arrow->setTintColor(look_.tableViewBackgroundColor);
  CGRect frame = arrow->frame();
  // Only x is replaced, measured from the container's left edge. The y of -10 from
  // arrowIndication() stays, which keeps the arrow above the container's top edge.
  frame.origin.x = *x;
  arrow->setFrame(frame);
}

void DropDown::setCellHeight(CGFloat height) {
  noteAppearanceOverride("cellHeight");
  // The height is kept in two places that must agree: the table's row height drives the full list
  // height in computeLayout, and look_.cellHeight sizes the template row in fittingWidth.
  look_.cellHeight = height;
  tableView_->setRowHeight(height);
  reload();
  relayout();
}

void DropDown::setTableViewBackgroundColor(const UIColor& color) {
  noteAppearanceOverride("tableViewBackgroundColor");
  look_.tableViewBackgroundColor = color;
  tableView_->setBackgroundColor(color);
  // The arrow takes the table's colour so that the two look like one shape. The test on
  // arrowIndicationX_ avoids building an arrow for a list that shows none.
  if (arrowIndicationX_) arrowIndication()->setTintColor(color);
}

void DropDown::setBackgroundColor(std::optional<UIColor> color) {
  // On this class the background means the table's colour, not that of the full-window view behind
  // it. A missing colour is ignored and the current one stays.
  if (color) setTableViewBackgroundColor(*color);
}

void DropDown::setDimmedBackgroundColor(const UIColor& color) {
  dimmedBackgroundColor_ = color;
  // Calls the base version explicitly, because this class's own setBackgroundColor would colour
  // the table instead of the area around it.
  UIView::setBackgroundColor(color);
}

void DropDown::setSelectionBackgroundColor(const UIColor& color) {
  noteAppearanceOverride("selectionBackgroundColor");
  // Nothing is reloaded here: rows pick up the new colour the next time configureCell runs for
  // them.
  look_.selectionBackgroundColor = color;
}

void DropDown::setSeparatorColor(const UIColor& color) {
  noteAppearanceOverride("separatorColor");
  look_.separatorColor = color;
  tableView_->setSeparatorColor(color);
  reload();
  relayout();
}

void DropDown::setCornerRadius(CGFloat radius) {
  noteAppearanceOverride("cornerRadius");
  look_.cornerRadius = radius;
  // The radius goes to both layers because they do different jobs: the container draws the shadow
  // without clipping, and the table clips the rows. layoutSubviews uses the same value for the
  // shadow outline.
  tableViewContainer_->layer()->setCornerRadius(radius);
  tableView_->layer()->setCornerRadius(radius);
  reload();
  relayout();
}

void DropDown::setShadowColor(const UIColor& color) {
  noteAppearanceOverride("shadowColor");
  look_.shadowColor = color;
  tableViewContainer_->layer()->setShadowColor(color.cgColor());
  reload();
  relayout();
}

void DropDown::setShadowOffset(CGSize offset) {
  noteAppearanceOverride("shadowOffset");
  look_.shadowOffset = offset;
  tableViewContainer_->layer()->setShadowOffset(offset);
  reload();
  relayout();
}

void DropDown::setShadowOpacity(float opacity) {
  noteAppearanceOverride("shadowOpacity");
  look_.shadowOpacity = opacity;
  tableViewContainer_->layer()->setShadowOpacity(opacity);
  reload();
  relayout();
}

void DropDown::setShadowRadius(CGFloat radius) {
  noteAppearanceOverride("shadowRadius");
  look_.shadowRadius = radius;
  tableViewContainer_->layer()->setShadowRadius(radius);
  reload();
  relayout();
}

void DropDown::setAnimationduration(double seconds) {
  noteAppearanceOverride("animationduration");
  // Read when runEntrance or runExit starts, so the new value applies from the next animation on.
  look_.animationduration = seconds;
}

void DropDown::setDownScaleTransform(const CGAffineTransform& transform) {
  // The container takes the transform at once, and the stored copy becomes the start of the
  // entrance animation whenever show() is called without a transform of its own.
  tableViewContainer_->setTransform(transform);
  downScaleTransform_ = transform;
}

void DropDown::setTextColor(const UIColor& color) {
  noteAppearanceOverride("textColor");
  look_.textColor = color;
  reload();
  relayout();
}

void DropDown::setTextFont(const UIFont& font) {
  noteAppearanceOverride("textFont");
  look_.textFont = font;
  reload();
  relayout();
}

void DropDown::setCellNib(std::shared_ptr<UINib> nib) {
  cellNib_ = std::move(nib);
  if (cellNib_) {
    // The file read once serves every row.
    tableView_->registerClass(
        [nib = cellNib_](const std::string& identifier) -> std::shared_ptr<UITableViewCell> {
          // A nib may hold several top-level objects, so the first one that is a table cell is
          // used. Its own reuse identifier is kept if it has one; otherwise it gets the registered
          // identifier under which cellForRow asks for rows.
          for (auto& object : nib->instantiate(nullptr))
            if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(object)) {
              if (!cell->reuseIdentifier()) cell->setReuseIdentifier(identifier);
              return cell;
            }
          return nullptr;
        },
        cellIdentifier);
  } else {
    // Without a nib the factory yields no cell, so the cast in cellForRow finds no DropDownCell
    // and a plain row is built instead.
    tableView_->registerClass([](const std::string&) { return nullptr; }, cellIdentifier);
  }
  // The measuring row was made from the previous nib. Dropping it makes fittingWidth build one
  // from the new nib, so widths match the rows that are shown.
  templateCell_.reset();
  reload();
  relayout();
}

void DropDown::setDataSource(std::vector<std::string> options) {
  // Done before the options are replaced, because an index kept from the old options would point
  // at an unrelated new one.
  deselectRowsAt(selectedRowIndices_);
  dataSource_ = std::move(options);
  reload();
  relayout();
}

void DropDown::setLocalizationKeysDataSource(std::vector<std::string> keys) {
  // The keys are kept beside the translated texts in the same order, since configureCell uses the
  // key at a row's index as that row's accessibility identifier.
  localizationKeysDataSource_ = std::move(keys);
  std::vector<std::string> texts;
  texts.reserve(localizationKeysDataSource_.size());
  for (const auto& key : localizationKeysDataSource_) texts.push_back(localizedText(key));
  setDataSource(std::move(texts));
}

void DropDown::setCellConfiguration(CellConfiguration configuration) {
  cellConfiguration_ = std::move(configuration);
  reload();
  relayout();
}

void DropDown::setCustomCellConfiguration(CustomCellConfiguration configuration) {
  customCellConfiguration_ = std::move(configuration);
  reload();
  relayout();
}

void DropDown::setDismissMode(DismissMode mode) {
  // One recogniser at most: a second would hide the list and cancel twice per tap.
  if (mode == DismissMode::onTap) {
    // The recogniser serves onTap only. In automatic mode it is removed, and hitTest closes the
    // list instead.
    if (!dismissTap_) installDismissTap();
  } else if (dismissTap_) {
    dismissableView_->removeGestureRecognizer(dismissTap_);
    dismissTap_.reset();
  }
  dismissMode_ = mode;
}

void DropDown::reload() { tableView_->reloadData(); }

// ---- Showing and hiding ----

DropDown::ShowResult DropDown::show(std::optional<CGAffineTransform> beforeTransform,
                                    std::optional<CGPoint> anchorPoint) {
  auto self = std::static_pointer_cast<DropDown>(selfView());
  auto& state = classState();
  // Showing a list that is already up does nothing and reports success with no hidden height. A
  // list still fading out is not caught here, since hide() has already cleared the visible entry,
  // so it goes on and is shown again.
  if (state.visible.lock() == self && !isHidden()) return {true, 0};
  if (auto other = state.visible.lock()) {
    // Only one list is visible at a time. Being displaced by another list counts as a cancel for
    // the old one, so its cancel callback runs just as after a tap outside it.
    other->hide();
    if (other->cancelAction_) other->cancelAction_();
  }
  // Runs before the layout is computed, so options or offsets changed in this callback count for
  // the size and position below. It also runs when the list then turns out not to fit.
  if (willShowAction_) willShowAction_();
  classState().visible = self;
  relayout();
  // Invalidates the completion of an exit animation still in progress. For example, hide() at
  // generation 1 followed by show() gives 2, and the old completion, which captured 1, leaves the
  // list alone.
  ++showGeneration_;

  if (auto window = activeWindow()) {
    window->addSubview(self);
    window->bringSubviewToFront(self);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // The pins of the previous show are taken off before new ones are made, so repeated shows do
    // not pile up constraints on the window.
    window->removeConstraints(windowPins_);
    // The list fills the whole window, so its background catches touches everywhere and the
    // container's constants can be given in window coordinates.
    windowPins_ = NSLayoutConstraint::constraintsWithVisualFormat("H:|[dropDown]|", self);
    auto vertical = NSLayoutConstraint::constraintsWithVisualFormat("V:|[dropDown]|", self);
    windowPins_.insert(windowPins_.end(), vertical.begin(), vertical.end());
    window->addConstraints(windowPins_);
  } else {
    setTranslatesAutoresizingMaskIntoConstraints(false);
  }

  DropDownLayout layout = computeLayout();
  if (!layout.canBeDisplayed) {
    // Also gives up the visible entry claimed above. If the list was not yet hidden, hide() starts
    // the exit animation, and its completion does the detaching instead of the line below.
    hide();
    // A hidden list stays out of the window: nothing of it may linger there.
    if (isHidden()) removeFromSuperview();
    return {false, layout.offscreenHeight};
  }
  setHidden(false);
  runEntrance(anchorPoint, beforeTransform.value_or(downScaleTransform_));
  // Puts the remembered selection back into the table. It walks a copy because selectRow writes to
  // selectedRowIndices_, and indices that no longer name an option are skipped there.
  for (long index : std::set<long>(selectedRowIndices_)) selectRow(index);
  if (multiSelectionAction_) reload();
  return {true, layout.offscreenHeight};
}

void DropDown::hide() {
  auto& state = classState();
  // Clears the entry only when it is this list's own, so hiding one list never unregisters another
  // that has become visible since.
  if (state.visible.lock().get() == this) state.visible.reset();
  if (isHidden()) return;
  runExit();
}

void DropDown::runEntrance(std::optional<CGPoint> anchorPoint, const CGAffineTransform& start) {
  if (anchorPoint) tableViewContainer_->layer()->setAnchorPoint(*anchorPoint);
  tableViewContainer_->setTransform(start);
  // Settles the position and size before the animation begins, so only the alpha and the transform
  // change inside the animation block.
  layoutIfNeeded();
  UIView::animate(look_.animationduration, 0, animationEntranceOptions_, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) {
      self->setAlpha(1);
      self->tableViewContainer_->setTransform(CGAffineTransform::identity());
    }
  });
}

void DropDown::runExit() {
  // Remembers which show this exit belongs to; the completion compares it with the current count
  // before it hides and detaches anything.
  unsigned generation = showGeneration_;
  auto weak = weakSelf(this);
  UIView::animate(
      look_.animationduration, 0, animationExitOptions_,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
      },
      [weak, generation](bool) {
        auto self = weak.lock();
        // Shown again meanwhile: the newer show owns the list now.
        if (!self || self->showGeneration_ != generation) return;
        self->setHidden(true);
        self->removeFromSuperview();
      });
}

// ---- Selection ----

bool DropDown::namesRow(long index) const { return index >= 0 && index < long(dataSource_.size()); }

std::string DropDown::optionAt(long index) const {
  // An index outside the options gives an empty string rather than an error, so the lists built in
  // reportSelection keep the same length.
  return namesRow(index) ? dataSource_[size_t(index)] : std::string();
}

void DropDown::selectRowAt(std::optional<long> index) {
  if (!index) {
    // A missing index means clear everything: the table's rows are deselected and the remembered
    // set is emptied.
    deselectRowsAt(selectedRowIndices_);
    selectedRowIndices_.clear();
    return;
  }
  selectRow(*index);
}

void DropDown::selectRow(long index) {
  // Indices outside the current options are ignored, so neither the table nor the set receives
  // them. A valid index is added to those already remembered; earlier ones are not removed, and
  // this method calls no selection callback itself.
  if (!namesRow(index)) return;
  tableView_->selectRow(IndexPath{index, 0}, true, UITableViewScrollPosition::none);
  selectedRowIndices_.insert(index);
}

void DropDown::selectRowsAt(const std::optional<std::set<long>>& indices) {
  if (indices)
    for (long index : *indices) selectRow(index);
  if (multiSelectionAction_) reload();
}

void DropDown::deselectRowAt(std::optional<long> index) {
  // Only negative or missing indices are refused; there is no upper check. Removes the index from
  // the remembered set as well as from the table, so the next show() does not select it again.
  if (!index || *index < 0) return;
  selectedRowIndices_.erase(*index);
  tableView_->deselectRow(IndexPath{*index, 0}, true);
}

void DropDown::deselectRow(long index) {
  // Works on the table alone: unlike deselectRowAt, it leaves the index in selectedRowIndices_.
  if (index < 0) return;
  tableView_->deselectRow(IndexPath{index, 0}, true);
}

void DropDown::deselectRowsAt(const std::optional<std::set<long>>& indices) {
  if (!indices) return;
  // Loops over its own copy, because deselectRowAt erases from selectedRowIndices_, which is the
  // very set that callers here pass in.
  for (long index : std::set<long>(*indices)) deselectRowAt(index);
}

void DropDown::clearSelection() {
  deselectRowsAt(selectedRowIndices_);
  selectedRowIndices_.clear();
}

std::optional<IndexPath> DropDown::indexPathForSelectedRow() const { return tableView_->indexPathForSelectedRow(); }

// Answers from the table's own selection, not from selectedRowIndices_, so it can differ from the
// set the callbacks report.
std::optional<long> DropDown::indexForSelectedRow() const {
  auto path = indexPathForSelectedRow();
  if (!path) return std::nullopt;
  return path->row;
}

std::optional<std::string> DropDown::selectedItem() const {
  auto row = indexForSelectedRow();
  // The row comes from the table, so it is checked against the current options before it is used
  // to index them.
  if (!row || !namesRow(*row)) return std::nullopt;
  return dataSource_[size_t(*row)];
}

void DropDown::reportSelection(std::optional<long> added) {
  // The set is ordered, so the indices are reported in ascending order and not in the order of the
  // taps: with 0 and 2 selected, tapping 1 reports 0, 1, 2. Both lists are built before any
  // callback runs, so a selection changed inside selectionAction_ does not alter what
  // multiSelectionAction_ receives.
  std::vector<long> indices(selectedRowIndices_.begin(), selectedRowIndices_.end());
  std::vector<std::string> items;
  items.reserve(indices.size());
  for (long index : indices) items.push_back(optionAt(index));
  // A row that was just deselected is passed as a missing value, so then only the multi-selection
  // callback runs.
  if (added && selectionAction_) selectionAction_(*added, optionAt(*added));
  if (multiSelectionAction_) multiSelectionAction_(indices, items);
}

// ---- The table ----

long DropDown::numberOfRows(UITableView&, long) { return long(dataSource_.size()); }

std::shared_ptr<UITableViewCell> DropDown::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(cellIdentifier);
  if (auto row = std::dynamic_pointer_cast<DropDownCell>(cell)) {
    configureCell(*row, indexPath.row);
    return row;
  }
  // No option row from the interface file: a plain row still shows the option.
  auto plain = UITableViewCell::make(UITableViewCellStyle::default_, std::nullopt);
  // The fallback row gets the raw option text only; the colours, the font and both configuration
  // callbacks belong to configureCell, which needs a DropDownCell.
  plain->textLabel()->setText(optionAt(indexPath.row));
  return plain;
}

void DropDown::configureCell(DropDownCell& cell, long index) const {
  // The key list has its own length check because it can be shorter than the options, for instance
  // empty when they were set directly as text.
  if (index >= 0 && index < long(localizationKeysDataSource_.size()))
    cell.setAccessibilityIdentifier(localizationKeysDataSource_[size_t(index)]);
  // The label is held weakly and may be absent, in which case the text steps are skipped but the
  // custom configuration still runs.
  auto label = cell.optionLabel.lock();
  if (label) {
    label->setTextColor(look_.textColor);
    label->setFont(look_.textFont);
  }
  cell.selectedBackgroundColor = look_.selectionBackgroundColor;
  std::string item = optionAt(index);
  if (label) label->setText(cellConfiguration_ ? cellConfiguration_(index, item) : item);
  // Runs last, so a custom configuration can override the text, font and colours set above.
  // Because fittingWidth also goes through here, the callback is called for the measuring row as
  // well as for rows on screen.
  if (customCellConfiguration_) customCellConfiguration_(index, item, cell);
}

void DropDown::didSelectRow(UITableView&, IndexPath indexPath) {
  // Keeps the list alive to the end of the method, because a callback may drop the last outside
  // reference to it.
  auto keep = selfView();
  long index = indexPath.row;
  if (multiSelectionAction_) {
    // With a multi-selection callback a tap toggles the row and the list stays open. The set is
    // updated before reportSelection, so the callback sees the state after the tap.
    if (selectedRowIndices_.count(index)) {
      deselectRowAt(index);
      reportSelection(std::nullopt);
    } else {
      selectedRowIndices_.insert(index);
      reportSelection(index);
    }
    reload();
    return;
  }
  // Single selection: the index is in the set while the callback runs, then deselectRowAt takes it
  // out again, so the row is not selected once more at the next show().
  selectedRowIndices_ = {index};
  if (selectionAction_) selectionAction_(index, optionAt(index));
  deselectRowAt(index);
  reload();
  hide();
}

// ---- Dismissal ----

void DropDown::dismissableViewTapped() {
  // hide() and the cancel callback may release the list, so it is held until both have run.
  auto keep = selfView();
  hide();
  if (cancelAction_) cancelAction_();
}

std::shared_ptr<UIView> DropDown::hitTest(CGPoint point) {
  auto hit = UIView::hitTest(point);
  // In automatic mode the touch closes the list during hit testing, without a recogniser. Only a
  // hit on the background itself counts; touches on the container or the table fall through to the
  // normal result.
  if (dismissMode_ == DismissMode::automatic && hit && hit == dismissableView_) {
    hide();
    if (cancelAction_) cancelAction_();
    // The background keeps the touch (it does nothing with it), so nothing behind the list
    // receives it: a nil hit would pass it on to the views below here.
    return dismissableView_;
  }
  return hit;
}

// Bound to both keyboard notifications; computeLayout then reads the current keyboard state from
// KeyboardListener.
void DropDown::keyboardUpdate() { relayout(); }

// ---- Layout ----

void DropDown::setupConstraints() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // Added before the container so that it lies beneath it. Touches on the options reach the table,
  // and those elsewhere reach this background view.
  addSubview(dismissableView_);
  dismissableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|[dismissableView]|", dismissableView_));
  addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|[dismissableView]|", dismissableView_));

  addSubview(tableViewContainer_);
  tableViewContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The constraints start at 0 and are kept in fields, because updateConstraints moves and sizes
  // the list only by changing their constants.
  xConstraint_ = tableViewContainer_->leadingAnchor().constraintEqualTo(leadingAnchor(), 0);
  yConstraint_ = tableViewContainer_->topAnchor().constraintEqualTo(topAnchor(), 0);
  addConstraint(xConstraint_);
  addConstraint(yConstraint_);
  widthConstraint_ = tableViewContainer_->widthAnchor().constraintEqualToConstant(0);
  heightConstraint_ = tableViewContainer_->heightAnchor().constraintEqualToConstant(0);
  tableViewContainer_->addConstraint(widthConstraint_);
  tableViewContainer_->addConstraint(heightConstraint_);

  tableViewContainer_->addSubview(tableView_);
  tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  tableViewContainer_->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|[tableView]|", tableView_));
  tableViewContainer_->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|[tableView]|", tableView_));
}

void DropDown::setupUI() {
  UIView::setBackgroundColor(dimmedBackgroundColor_);
  auto container = tableViewContainer_->layer();
  // The container must not clip, or its shadow and the arrow above its top edge would be cut off.
  // Clipping the rows to the rounded corners is left to the table below.
  container->setMasksToBounds(false);
  container->setCornerRadius(look_.cornerRadius);
  container->setShadowColor(look_.shadowColor.cgColor());
  container->setShadowOffset(look_.shadowOffset);
  container->setShadowOpacity(look_.shadowOpacity);
  container->setShadowRadius(look_.shadowRadius);
  tableView_->setBackgroundColor(look_.tableViewBackgroundColor);
  tableView_->setSeparatorColor(look_.separatorColor);
  tableView_->layer()->setCornerRadius(look_.cornerRadius);
  tableView_->setClipsToBounds(true);
}

void DropDown::updateConstraints() {
  // The hierarchy is built on the first pass only; a second run would add the same constraints
  // again. It must come before the constants are set, since it creates the constraints they belong
  // to.
  if (!didSetupConstraints_) setupConstraints();
  didSetupConstraints_ = true;
  DropDownLayout layout = computeLayout();
  if (!layout.canBeDisplayed) {
    UIView::updateConstraints();
    // When not even one row fits, the list closes itself, for example after the keyboard has taken
    // the space. The constraints keep their last values, so the exit fade runs at the old
    // position.
    hide();
    return;
  }
  xConstraint_->setConstant(layout.x);
  yConstraint_->setConstant(layout.y);
  widthConstraint_->setConstant(layout.width);
  heightConstraint_->setConstant(layout.visibleHeight);
  // Scrolling is needed only when part of the list is cut off; a list that fits completely stays
  // still.
  tableView_->setScrollEnabled(layout.offscreenHeight > 0);
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->tableView_->flashScrollIndicators();
  });
  UIView::updateConstraints();
}

void DropDown::layoutSubviews() {
  UIView::layoutSubviews();
  relayout();
  // Read after the base class has laid out the subviews. The shadow path is a fixed outline that
  // does not follow the view, so it is rebuilt from the new bounds on each pass.
  CGRect bounds = tableViewContainer_->bounds();
  tableViewContainer_->layer()->setShadowPath(UIBezierPath::roundedRect(bounds, look_.cornerRadius)->cgPath());
}

DropDownLayout DropDown::computeLayout() {
  // Computes only and touches no constraint, so show() can ask whether the list fits before
  // anything becomes visible. Without an active window the default layout is returned.
  auto window = activeWindow();
  if (!window) return {};
  const CGRect windowFrame = window->frame();
  const CGRect windowBounds = window->bounds();
  auto anchor = anchorView_.plainView();

  // A bar button right of the middle lines the list's right edge up with its own. The offset
  // serves this computation only: the host's own offset, and its y, stay as they are.
  CGPoint bottomOffset = bottomOffset_;
  if (anchorView_.isBarButtonItem() && anchor && anchor->frame().minX() > windowFrame.midX()) {
    CGFloat listWidth = width_ ? *width_ : fittingWidth();
    // With a list 200 wide and a button 40 wide the offset is -160: the list starts 160 left of
    // the button and ends at its right edge. In baseWidth the same offset gives 40 + 160 = 200, so
    // the width comes out unchanged.
    bottomOffset = {-(listWidth - anchor->frame().size.width), bottomOffset_.y};
  }

  std::optional<CGRect> anchorFrame;
  // Converts the anchor's frame to window coordinates. An anchor without a superview leaves this
  // empty, and the list then takes the fallback positions used in the two side computations.
  if (anchor)
    if (auto superview = anchor->superview()) anchorFrame = superview->convertRectTo(anchor->frame(), nullptr);
  const CGFloat fullHeight = tableView_->rowHeight() * CGFloat(dataSource_.size());
  auto baseWidth = [&](CGFloat offsetX) {
    if (width_) return *width_;
    // Taking the offset off the width keeps the right edge on the anchor's: an anchor 100 wide
    // with an offset of 10 gives a list that starts 10 further in and is 90 wide.
    return (anchor ? anchor->bounds().size.width : fittingWidth()) - offsetX;
  };

  auto below = [&] {
    Side side;
    side.width = baseWidth(bottomOffset.x);
    CGFloat startX = anchorFrame ? anchorFrame->minX() : windowFrame.midX() - side.width / 2;
    // Starts at the anchor's top edge, not its bottom, so with a y offset of 0 the list covers the
    // anchor; an offset of the anchor's height places it directly underneath. Without an anchor
    // frame the list is centred in the window.
    CGFloat startY = anchorFrame ? anchorFrame->minY() : windowFrame.midY() - fullHeight / 2;
    side.x = startX + bottomOffset.x;
    side.y = startY + bottomOffset.y;
    CGFloat bottom = side.y + fullHeight;
    auto keyboard = KeyboardListener::shared();
    CGFloat keyboardLimit = keyboard->keyboardFrame().minY() - windowMargin;
    // The keyboard sets the limit only when it is visible and actually cuts the list. With its top
    // at 500 the limit is 480, so a list ending at 600 loses 120.
    if (keyboard->isVisible() && keyboardLimit < bottom) {
      side.offscreenHeight = bottom - keyboardLimit;
    } else {
      // In a window 800 high with no extra offset the limit is 780. Five rows of 44 starting at
      // 600 end at 820, so 40 is cut off and 180 stays visible.
      CGFloat limit = windowBounds.maxY() - windowMargin - offsetFromWindowBottom_;
      side.offscreenHeight = limit < bottom ? bottom - limit : 0;
    }
    return side;
  };
  auto above = [&] {
    Side side;
    side.x = (anchorFrame ? anchorFrame->minX() : 0) + topOffset_.x;
    // Places the list's bottom edge on the anchor's bottom edge, moved by topOffset_.y, so a
    // negative offset of the anchor's height puts it directly above the anchor.
    CGFloat startY = (anchorFrame ? anchorFrame->maxY() : 0) + topOffset_.y - fullHeight;
    CGFloat limit = windowBounds.minY() + windowMargin;
    if (startY < limit) {
      // The list is held at the margin and shortened instead of running off the top. An anchor
      // bottom of 150 and a height of 220 give a start of -70; against a limit of 20 that hides
      // 90, and the remaining 130 still end at 150.
      side.y = limit;
      side.offscreenHeight = limit - startY;
    } else {
      side.y = startY;
    }
    side.width = baseWidth(topOffset_.x);
    return side;
  };

  Side chosen;
  if (!anchor || direction_ == Direction::bottom) {
    chosen = below();
  } else if (direction_ == Direction::top) {
    chosen = above();
  } else {
    // Below is preferred. Above is tried only when below cuts something off and is taken only when
    // it hides strictly less, so a tie stays below.
    chosen = below();
    if (chosen.offscreenHeight > 0) {
      Side other = above();
      if (other.offscreenHeight < chosen.offscreenHeight) chosen = other;
    }
  }

  // Without a fixed width the list grows to its widest option, so an anchor narrower than the
  // texts does not squeeze them.
  if (!width_) chosen.width = std::max(chosen.width, fittingWidth());
  const CGFloat maxX = windowBounds.maxX();
  if (chosen.x + chosen.width > maxX) {
    // Moves the list left until it fits: in a window 400 wide, x 300 and width 180 become x 220.
    // If it is as wide as the window or wider, it starts at 0 and takes the full width.
    CGFloat shifted = maxX - chosen.width;
    if (shifted > 0) {
      chosen.x = shifted;
    } else {
      chosen.x = 0;
      chosen.width = maxX;
    }
  }

  DropDownLayout layout;
  layout.x = chosen.x;
  layout.y = chosen.y;
  layout.width = chosen.width;
  layout.offscreenHeight = chosen.offscreenHeight;
  layout.visibleHeight = fullHeight - chosen.offscreenHeight;
  // At least one complete row must be visible: with rows of 44, a visible height of 40 is refused.
  // An empty option list has height 0 and is refused too for any positive row height.
  layout.canBeDisplayed = tableView_->rowHeight() <= layout.visibleHeight;
  return layout;
}

CGFloat DropDown::fittingWidth() {
  // The measuring row is created once and reused until setCellNib drops it. The nib's first object
  // must be a DropDownCell; otherwise there is nothing to measure with and the width is 0.
  if (!templateCell_ && cellNib_) {
    auto objects = cellNib_->instantiate(nullptr);
    if (!objects.empty()) templateCell_ = std::dynamic_pointer_cast<DropDownCell>(objects.front());
  }
  if (dataSource_.empty() || !templateCell_) return 0;
  CGFloat widest = 0;
  for (long index = 0; index < long(dataSource_.size()); ++index) {
    // Fills the row exactly as for display, so text changed by the configuration callbacks is what
    // gets measured. Those callbacks therefore run once per option during layout and should be
    // cheap and free of side effects.
    configureCell(*templateCell_, index);
    CGRect bounds = templateCell_->bounds();
    bounds.size.height = look_.cellHeight;
    templateCell_->setBounds(bounds);
    widest = std::max(widest, templateCell_->systemLayoutSizeFitting(UILayoutFittingCompressedSize).width);
  }
  return widest;
}

// ---- Arrow ----

std::shared_ptr<UIImageView> DropDown::arrowIndication() {
  // Drawn once and cached, so setters can ask for the arrow repeatedly and always get the same
  // view.
  if (arrowIndication_) return arrowIndication_;
  // A scale of 0 selects the screen's own scale. The context must be ended below, after the image
  // has been taken from it.
  UIGraphicsBeginImageContextWithOptions({20, 10}, false, 0);
  auto triangle = UIBezierPath::make();
  triangle->move({0, 10});
  triangle->addLine({20, 10});
  triangle->addLine({10, 0});
  triangle->close();
  setFillColor(UIColor::black());
  triangle->fill();
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // A y of -10 with a height of 10 makes the arrow's base sit exactly on the container's top edge.
  arrowIndication_ = UIView::make<UIImageView>(CGRect{0, -10, 15, 10});
  // As a template image only its shape counts and the tint colour fills it, so the black drawn
  // above never shows.
  if (image) arrowIndication_->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
  return arrowIndication_;
}

// ---- By name ----

std::any DropDown::valueForKey(const std::string& key) const {
  // Each value is wrapped in its own type, so the caller must any_cast to exactly that type. An
  // unknown key gives an empty any, and both background keys read the table's colour.
  if (key == "cellHeight") return look_.cellHeight;
  if (key == "tableViewBackgroundColor" || key == "backgroundColor") return look_.tableViewBackgroundColor;
  if (key == "selectionBackgroundColor") return look_.selectionBackgroundColor;
  if (key == "separatorColor") return look_.separatorColor;
  if (key == "cornerRadius") return look_.cornerRadius;
  if (key == "shadowColor") return look_.shadowColor;
  if (key == "shadowOffset") return look_.shadowOffset;
  if (key == "shadowOpacity") return look_.shadowOpacity;
  if (key == "shadowRadius") return look_.shadowRadius;
  if (key == "animationduration") return look_.animationduration;
  if (key == "textColor") return look_.textColor;
  if (key == "textFont") return look_.textFont;
  return {};
}

bool DropDown::setValueForKey(const std::string& key, const std::any& value) {
  // any_cast needs an exact type match, so the three accepted number types are tried in turn. The
  // pointer form gives null on a mismatch instead of throwing.
  auto number = [&]() -> std::optional<double> {
    if (const auto* d = std::any_cast<double>(&value)) return *d;
    if (const auto* f = std::any_cast<float>(&value)) return double(*f);
    if (const auto* i = std::any_cast<int>(&value)) return double(*i);
    return std::nullopt;
  };
  const auto* color = std::any_cast<UIColor>(&value);
  using ColorSetter = void (DropDown::*)(const UIColor&);
  // The value goes through the public setters rather than straight into look_, so setting by name
  // has the same effects as a direct call. backgroundColor is an alias for the table's colour.
  static const std::map<std::string, ColorSetter> colors = {
      {"tableViewBackgroundColor", &DropDown::setTableViewBackgroundColor},
      {"backgroundColor", &DropDown::setTableViewBackgroundColor},
      {"selectionBackgroundColor", &DropDown::setSelectionBackgroundColor},
      {"separatorColor", &DropDown::setSeparatorColor},
      {"shadowColor", &DropDown::setShadowColor},
      {"textColor", &DropDown::setTextColor},
  };
  if (auto found = colors.find(key); found != colors.end()) {
    // A known key with a value of the wrong type returns false and changes nothing, and an unknown
    // key also ends in false.
    if (!color) return false;
    (this->*found->second)(*color);
    return true;
  }
  using NumberSetter = std::function<void(DropDown&, double)>;
  static const std::map<std::string, NumberSetter> numbers = {
      {"cellHeight", [](DropDown& d, double v) { d.setCellHeight(v); }},
      {"cornerRadius", [](DropDown& d, double v) { d.setCornerRadius(v); }},
      {"shadowOpacity", [](DropDown& d, double v) { d.setShadowOpacity(float(v)); }},
      {"shadowRadius", [](DropDown& d, double v) { d.setShadowRadius(v); }},
      {"animationduration", [](DropDown& d, double v) { d.setAnimationduration(v); }},
  };
  if (auto found = numbers.find(key); found != numbers.end()) {
    auto v = number();
    if (!v) return false;
    found->second(*this, *v);
    return true;
  }
  if (key == "shadowOffset") {
    const auto* size = std::any_cast<CGSize>(&value);
    if (size) setShadowOffset(*size);
    return size != nullptr;
  }
  if (key == "textFont") {
    const auto* font = std::any_cast<UIFont>(&value);
    if (font) setTextFont(*font);
    return font != nullptr;
  }
  return false;
}

std::any DropDown::perform(const std::string& selector, const std::any& argument) {
  // Accepts a long or an int; any other argument leaves the index empty, and the two row selectors
  // then return an empty any.
  auto index = [&]() -> std::optional<long> {
    if (const auto* l = std::any_cast<long>(&argument)) return *l;
    if (const auto* i = std::any_cast<int>(&argument)) return long(*i);
    return std::nullopt;
  };
  if (selector == "show") {
    ShowResult result = show();
    return std::map<std::string, std::any>{{"canBeDisplayed", result.canBeDisplayed},
                                           {"offScreenHeight", result.offscreenHeight}};
  }
  if (selector == "selectRow:" || selector == "deselectRow:") {
    auto i = index();
    if (!i) return {};
    if (selector == "selectRow:")
      selectRow(*i);
    else
      deselectRow(*i);
    // True means the selector was carried out, not that a row changed: an index outside the
    // options still gets here although selectRow ignored it.
    return true;
  }
  if (selector == "clearSelection") return clearSelection(), true;
  // The result wraps an optional, so with no selection the any is not empty but holds an empty
  // optional; callers must cast to the optional type and test that.
  if (selector == "indexPathForSelectedRow") return indexPathForSelectedRow();
  if (selector == "dismissableViewTapped") return dismissableViewTapped(), true;
  if (selector == "keyboardUpdate") return keyboardUpdate(), true;
  if (selector == "startListeningToKeyboard") return startListeningToKeyboard(), true;
  return {};
}
