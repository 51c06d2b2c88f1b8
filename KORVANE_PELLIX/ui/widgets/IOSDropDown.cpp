/*
 * Turns a text field into an option picker: a tap or the start of editing opens a table below or
 * above it, and typing narrows the table to matching options. Filtering fills two parallel arrays,
 * the shown texts and their positions in the full option list; rows are drawn from the first and a
 * chosen row is mapped back through the second. openList stores the field's origin in the parent
 * controller's view, and listY, resizeList and closeList place the table from that stored point.
 * The control's selected flag records whether the list is open.
 */
#include "KORVANE_PELLIX/ui/widgets/IOSDropDown.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {
constexpr const char* cellIdentifier = "IOSDropDownCell";
}  // namespace

// ---- Arrow ----

std::shared_ptr<Arrow> Arrow::make(CGPoint origin, CGFloat size) {
  return UIView::make<Arrow>(CGRect{origin.x, origin.y, size, size});
}

// The shape layer has to exist before drawTriangle and setArrowColor run, as both use it
// unchecked.
void Arrow::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  shapeLayer_ = CAShapeLayer::make();
  shapeLayer_->setFillColor(arrowColor_.cgColor());
  layer()->addSublayer(shapeLayer_);
  drawTriangle();
}

bool Arrow::initWithCoder(NSCoder&) {
  std::fputs("Fatal error: init(coder:) has not been implemented\n", stderr);
  std::abort();
}

void Arrow::setArrowColor(const UIColor& color) {
  arrowColor_ = color;
  shapeLayer_->setFillColor(color.cgColor());
}

// The path is built from the frame's width, so it is redrawn here to follow a resize.
void Arrow::layoutSubviews() {
  UIView::layoutSubviews();
  drawTriangle();
}

// Draws a downward triangle in the middle half of a square: for a width of 20 the corners are (0,
// 5), (20, 5) and (10, 15).
void Arrow::drawTriangle() {
  CGFloat w = frame().size.width;
  auto path = UIBezierPath::make();
  path->move({0, w / 4});
  path->addLine({w, w / 4});
  path->addLine({w / 2, w * 3 / 4});
  path->close();
  shapeLayer_->setPath(path->cgPath());
}

// ---- Creation ----

IOSDropDown::~IOSDropDown() {
  // The notification centre is looked up only while an Environment exists, as a field may be
  // destroyed after it.
  if (Environment::hasCurrent()) NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void IOSDropDown::initWithFrame(CGRect frame) {
  UITextField::initWithFrame(frame);
  // From a file the coder path finishes the field once its frame is known.
  if (!decoding_) setUpField();
}

bool IOSDropDown::initWithCoder(NSCoder& coder) {
  // While this flag is set, initWithFrame skips setUpField and setters that reach
  // installTapRecognizers return early; backgroundView_, which that method uses unchecked, is made
  // only in setUpField.
  decoding_ = true;
  bool made = UITextField::initWithCoder(coder);
  decoding_ = false;
  if (!made) return false;
  setUpField();
  // The file's settings, stored while the field was made, act on the finished field.
  setBorderColor(borderColor_);
  setBorderWidth(borderWidth_);
  setCornerRadius(cornerRadius_);
  setArrowSize(arrowSize_);
  setArrowColor(arrowColor_);
  return true;
}

void IOSDropDown::setUpField() {
  buildAccessoryViews();
  // The field is its own text delegate, which is how typing reaches the filter; the weak pointer
  // avoids a cycle of the field owning itself.
  setDelegate(std::weak_ptr<UITextFieldDelegate>(std::static_pointer_cast<IOSDropDown>(selfView())));
}

// Makes the square on the field's right, with a side equal to the field's height, and centres the
// arrow in it. With a height of 40 and an arrow of 10 the arrow's origin is (15, 15). The
// background view is only created here; openList gives it a frame and inserts it.
void IOSDropDown::buildAccessoryViews() {
  CGFloat h = frame().size.height;
  auto right = UIView::make(CGRect{0, 0, h, h});
  setRightView(right);
  setRightViewMode(UITextFieldViewMode::always);
  auto container = UIView::make(right->frame());
  right->addSubview(container);
  CGPoint center{container->bounds().midX(), container->bounds().midY()};
  arrow_ = Arrow::make({center.x - arrowSize_ / 2, center.y - arrowSize_ / 2}, arrowSize_);
  arrow_->setArrowColor(UIColor::black());
  container->addSubview(arrow_);
  backgroundView_ = UIView::make();
  backgroundView_->setBackgroundColor(UIColor::clear());
  installTapRecognizers();
  if (isSearchEnable_ && handleKeyboard_) {
    auto self = std::static_pointer_cast<IOSDropDown>(selfView());
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(self, &IOSDropDown::keyboardWillShow, UIKeyboardWillShowNotification);
    center.addObserver(self, &IOSDropDown::keyboardWillHide, UIKeyboardWillHideNotification);
  }
}

// With search on, only the right view toggles the list, leaving taps on the text free to start
// editing; otherwise the whole field toggles it. The second recognizer goes on the background
// view, so a tap outside the open list closes it.
void IOSDropDown::installTapRecognizers() {
  if (decoding_) return;
  // One pair at a time: a second would toggle the list twice per tap.
  for (auto& tap : tapRecognizers_)
    if (auto view = tap->view()) view->removeGestureRecognizer(tap);
  tapRecognizers_.clear();
  // The field owns the recognizers through tapRecognizers_, so their handlers hold it weakly to
  // avoid a reference cycle.
  std::weak_ptr<IOSDropDown> weak = std::static_pointer_cast<IOSDropDown>(selfView());
  auto makeTap = [&] {
    auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
    tap->addTarget(std::weak_ptr<void>(weak.lock()), "touchAction", [weak](UIGestureRecognizer&) {
      if (auto self = weak.lock()) self->touchAction();
    });
    tapRecognizers_.push_back(tap);
    return tap;
  };
  auto first = makeTap();
  if (isSearchEnable_) {
    if (auto right = rightView()) right->addGestureRecognizer(first);
  } else {
    addGestureRecognizer(first);
  }
  backgroundView_->addGestureRecognizer(makeTap());
}

// ---- Settings ----

void IOSDropDown::setIsSearchEnable(bool enabled) {
  isSearchEnable_ = enabled;
  installTapRecognizers();
}

void IOSDropDown::setBorderColor(const UIColor& c) {
  borderColor_ = c;
  layer()->setBorderColor(c.cgColor());
}

void IOSDropDown::setBorderWidth(CGFloat w) {
  borderWidth_ = w;
  layer()->setBorderWidth(w);
}

void IOSDropDown::setCornerRadius(CGFloat r) {
  cornerRadius_ = r;
  layer()->setCornerRadius(r);
}

void IOSDropDown::setArrowSize(CGFloat size) {
  arrowSize_ = size;
  // Before the arrow is built the size is only stored; buildAccessoryViews reads it later.
  if (!arrow_) return;
  auto superview = arrow_->superview();
  CGRect around = superview ? superview->bounds() : arrow_->frame();
  arrow_->setFrame({around.midX() - size / 2, around.midY() - size / 2, size, size});
}

void IOSDropDown::setArrowColor(const UIColor& color) {
  arrowColor_ = color;
  if (arrow_) arrow_->setArrowColor(color);
}

void IOSDropDown::setOptionArray(std::vector<std::string> options) {
  optionArray_ = std::move(options);
  showAll();
}

void IOSDropDown::setOptionImageArray(std::vector<std::string> names) {
  optionImageArray_ = std::move(names);
  imageArray_ = optionImageArray_;
}

// Resets the filter. Positions become 0, 1, 2 and so on, keeping dataPositions_ the same length as
// dataArray_, which didSelectRow relies on when it indexes both by row.
void IOSDropDown::showAll() {
  dataArray_ = optionArray_;
  dataPositions_.resize(optionArray_.size());
  for (size_t i = 0; i < dataPositions_.size(); ++i) dataPositions_[i] = long(i);
}

void IOSDropDown::setSearchText(std::string text) {
  searchText_ = std::move(text);
  if (searchText_.empty()) {
    showAll();
  } else {
    // With options Red, Green and Blue, the text "bl" leaves dataArray_ as {Blue} and
    // dataPositions_ as {2}, so row 0 still leads back to option 2.
    dataArray_.clear();
    dataPositions_.clear();
    for (size_t i = 0; i < optionArray_.size(); ++i)
      if (contains(optionArray_[i], searchText_, StringCompareOptions::caseInsensitive)) {
        dataArray_.push_back(optionArray_[i]);
        dataPositions_.push_back(long(i));
      }
  }
  resizeList();
  // The selected index is a row of the list as shown, so after a new filter it could mark a
  // different option.
  selectedIndex_.reset();
  if (table_) table_->reloadData();
}

// ---- Opening and closing ----

std::shared_ptr<UIView> IOSDropDown::parentView() const {
  auto controller = parentController_.lock();
  return controller ? controller->viewIfLoaded() : nullptr;
}

// Prefers a spot 5 points under the field and moves above when the room left is less than keyboard
// plus list. In a parent 800 high, a field at y 700 of height 40 gives 745; the remaining 55
// cannot hold a list of 150, so the result is 700 - 150 = 550. pointToParent_ and tableheightX_
// must be up to date before the call.
CGFloat IOSDropDown::listY() const {
  auto parent = parentView();
  CGFloat parentHeight = parent ? parent->frame().size.height : 0;
  CGFloat below = pointToParent_.y + frame().size.height + 5;
  if (parentHeight - below < keyboardHeight_ + tableheightX_) return pointToParent_.y - tableheightX_;
  return below;
}

void IOSDropDown::applyListShadow(UIView& view) {
  auto layer = view.layer();
  layer->setMasksToBounds(false);
  layer->setShadowColor(UIColor::black().cgColor());
  layer->setShadowOpacity(0.5F);
  layer->setShadowOffset({1, 1});
  layer->setShadowRadius(2);
  // The shadow path copies the current bounds, so this function has to run again after a frame
  // change, as the opening and resizing animations do.
  layer->setShadowPath(UIBezierPath::rect(view.bounds())->cgPath());
  layer->setShouldRasterize(true);
  layer->setRasterizationScale(UIScreen::main().scale());
}

void IOSDropDown::openList() {
  auto self = std::static_pointer_cast<IOSDropDown>(selfView());
  // The nearest view controller up the responder chain supplies the parent view; it is looked up
  // again only if the weak reference is empty.
  if (!parentController_.lock()) {
    for (auto next = nextResponder(); next; next = next->nextResponder())
      if (auto controller = std::dynamic_pointer_cast<UIViewController>(next)) {
        parentController_ = controller;
        break;
      }
  }
  auto parent = parentView();
  if (parent) {
    backgroundView_->setFrame(parent->frame());
    if (auto superview = this->superview()) pointToParent_ = superview->convertPointTo(frame().origin, parent.get());
    // Above the field: over the branch of the parent's view that holds it.
    std::shared_ptr<UIView> branch = self;
    while (branch && branch->superview() != parent) branch = branch->superview();
    if (branch)
      parent->insertSubviewAbove(backgroundView_, branch);
    else
      parent->addSubview(backgroundView_);
  }
  // Runs before the height is computed and the table is made, so options changed in this callback
  // are already counted.
  if (tableWillAppear_) tableWillAppear_();

  const CGSize size = frame().size;
  // Rows of 30 with a limit of 150 give 90 for three options and 150 for ten, where the table
  // scrolls.
  tableheightX_ = std::min(rowHeight_ * CGFloat(dataArray_.size()), listHeight_);
  CGRect start{pointToParent_.x, pointToParent_.y + size.height, size.width, size.height};
  table_ = UIView::make<UITableView>(start);
  shadow_ = UIView::make(start);
  shadow_->setBackgroundColor(UIColor::clear());
  table_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  table_->setTableDelegate(std::weak_ptr<UITableViewDelegate>(self));
  table_->setAlpha(0);
  table_->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
  table_->layer()->setCornerRadius(3);
  table_->setBackgroundColor(rowBackgroundColor_);
  table_->setRowHeight(rowHeight_);
  if (parent) {
    // The shadow view goes in first so that it lies beneath the table.
    parent->addSubview(shadow_);
    parent->addSubview(table_);
  }
  // Marks the list as open before the animation begins; touchAction and the keyboard and typing
  // handlers read this flag. closeList clears it only in its completion.
  setSelected(true);

  // listY reads tableheightX_, so the open frame can be worked out only after the height above is
  // set.
  CGRect open{pointToParent_.x, listY(), size.width, tableheightX_};
  auto weak = weakSelf(this);
  UIView::animateWithSpring(
      0.1, 0, 0.4, 0.1, 0,
      [table = table_, shadow = shadow_, arrow = arrow_, open] {
        table->setFrame(open);
        table->setAlpha(1);
        shadow->setFrame(open);
        applyListShadow(*shadow);
        if (arrow) arrow->setTransform(CGAffineTransform::makeRotation(std::numbers::pi));
      },
      [weak](bool) {
        if (auto self = weak.lock(); self && self->tableDidAppear_) self->tableDidAppear_();
      });
}

void IOSDropDown::closeList() {
  if (tableWillDisappear_) tableWillDisappear_();
  const CGSize size = frame().size;
  // The list folds up to zero height at the field's lower edge.
  CGRect closed{pointToParent_.x, pointToParent_.y + size.height, size.width, 0};
  auto weak = weakSelf(this);
  UIView::animateWithSpring(
      0.1, 0.4, 0.9, 0.1, 0,
      [table = table_, shadow = shadow_, arrow = arrow_, closed] {
        if (table) table->setFrame(closed);
        if (shadow) {
          shadow->setAlpha(0);
          shadow->setFrame(closed);
        }
        if (arrow) arrow->setTransform(CGAffineTransform::makeRotation(2 * std::numbers::pi));
      },
      [weak, table = table_, shadow = shadow_](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (shadow) shadow->removeFromSuperview();
        if (table) table->removeFromSuperview();
        self->backgroundView_->removeFromSuperview();
        self->setSelected(false);
        if (self->tableDidDisappear_) self->tableDidDisappear_();
      });
}

void IOSDropDown::touchAction() {
  if (isSelected())
    closeList();
  else
    openList();
}

void IOSDropDown::resizeList() {
  // The height is updated before listY is called, so a shorter list can move from above the field
  // to below it. If no table has been made yet, only the height is stored.
  tableheightX_ = std::min(rowHeight_ * CGFloat(dataArray_.size()), listHeight_);
  if (!table_) return;
  CGRect frame{pointToParent_.x, listY(), this->frame().size.width, tableheightX_};
  auto weak = weakSelf(this);
  UIView::animateWithSpring(
      0.2, 0.1, 0.9, 0.1, 0,
      [table = table_, shadow = shadow_, frame] {
        table->setFrame(frame);
        if (shadow) {
          shadow->setFrame(frame);
          applyListShadow(*shadow);
        }
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->layoutIfNeeded();
      });
}

// ---- Editing ----

void IOSDropDown::keyboardWillShow(const Notification& notification) {
  // The notification also arrives for other inputs' keyboards, so only the field being edited
  // reacts.
  if (!isFirstResponder()) return;
  const auto* end = notification.value<CGRect>(UIKeyboardFrameEndUserInfoKey);
  // Stored before openList, whose placement leaves room for the keyboard; without a frame in the
  // notification it counts as 0.
  keyboardHeight_ = end ? end->size.height : 0;
  if (!isSelected()) openList();
}

void IOSDropDown::keyboardWillHide(const Notification&) {
  if (isFirstResponder()) keyboardHeight_ = 0;
}

// Without search the field refuses editing and works purely as a button.
bool IOSDropDown::textFieldShouldBeginEditing(UITextField&) { return isSearchEnable_; }

void IOSDropDown::textFieldDidBeginEditing(UITextField&) {
  setText(std::string());
  // The full option list is restored before the toggle because openList takes its height from
  // dataArray_.
  showAll();
  touchAction();
}

bool IOSDropDown::textFieldShouldChangeCharacters(UITextField&, NSRange range, const std::string& replacement) {
  // Exactly the text the edit leaves, wherever it happens and whatever it replaces.
  setSearchText(replacingCharacters(text(), range, replacement).value_or(text() + replacement));
  // The filter has already run, so a list opened here is sized for the matches. Returning true
  // lets the field carry out the edit itself.
  if (!isSelected()) openList();
  return true;
}

bool IOSDropDown::textFieldShouldReturn(UITextField&) {
  if (auto superview = this->superview()) superview->endEditing(true);
  return false;
}

// ---- The list ----

long IOSDropDown::numberOfRows(UITableView&, long) { return long(dataArray_.size()); }

std::shared_ptr<UITableViewCell> IOSDropDown::cellForRow(UITableView& table, IndexPath indexPath) {
  // Cells are reused, so image, text, check mark and colours are set again on each call instead of
  // only at creation.
  auto cell = table.dequeueReusableCell(cellIdentifier);
  if (!cell) cell = UITableViewCell::make(UITableViewCellStyle::default_, std::string(cellIdentifier));
  auto band = UIView::make<SelectedRowView>();
  band->setBackgroundColor(highlightColor());
  cell->setSelectedBackgroundView(band);
  long row = indexPath.row;
  // Images go by the row as shown, from the asset catalogue only; a reused row shows no other's.
  bool hasImage = row >= 0 && row < long(imageArray_.size());
  cell->imageView()->setImage(hasImage ? UIImage::named(imageArray_[size_t(row)]) : nullptr);
  auto label = cell->textLabel();
  label->setText(row >= 0 && row < long(dataArray_.size()) ? dataArray_[size_t(row)] : std::string());
  cell->setAccessoryType(selectedIndex_ == row && checkMarkEnabled_ ? UITableViewCellAccessoryType::checkmark
                                                                    : UITableViewCellAccessoryType::none);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::default_);
  label->setFont(appFont(AppFontKind::medium, 12));
  label->setTextAlignment(NSTextAlignment::left);
  label->setTextColor(enableTextColor());
  table.setBounces(false);
  return cell;
}

void IOSDropDown::didSelectRow(UITableView& table, IndexPath indexPath) {
  long row = indexPath.row;
  if (row < 0 || row >= long(dataArray_.size())) return;
  // Holds the field alive to the end of the method, as the callbacks run below could drop the last
  // other reference to it.
  auto keep = selfView();
  selectedIndex_ = row;
  // Text and position are copied now, because closing the list runs a callback that may replace
  // the options.
  std::string chosen = dataArray_[size_t(row)];
  long position = dataPositions_[size_t(row)];

  if (auto cell = table.cellForRow(indexPath)) {
    cell->setAlpha(0);
    auto weak = weakSelf(this);
    UIView::animate(
        0.1,
        [cell, color = selectedRowColor_] {
          cell->setAlpha(1);
          cell->setBackgroundColor(color);
        },
        [weak, chosen](bool) {
          // The field's text is set only when this fade ends, so the selection callback should use
          // the string it is given and not the field's text. The reload then moves the check mark
          // to the new row.
          auto self = weak.lock();
          if (!self) return;
          self->setText(chosen);
          if (self->table_) self->table_->reloadData();
        });
  }
  if (hideOptionsWhenSelect_) {
    // Toggling closes the list here because a row is tapped while it is open.
    touchAction();
    endEditing(true);
  }
  // The id is looked up by position in the full option list, not by shown row: Blue at filtered
  // row 0 with position 2 takes optionIds_[2]. It stays 0 if there are no ids or too few.
  long id = 0;
  if (!optionIds_.empty() && position < long(optionIds_.size())) id = optionIds_[size_t(position)];
  if (didSelectCompletion_) didSelectCompletion_(chosen, position, id);
}
