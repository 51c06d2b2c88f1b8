#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAShapeLayer;
class UIGestureRecognizer;
class UIViewController;
struct Notification;

/// The small triangle at the end of a drop-down field: down while the list is closed, turned to
/// point up while it is open. Made in code only; an interface file that names it stops the
/// program.
class Arrow : public UIView {
 public:
  using UIView::UIView;
  /// A square of side `size` at `origin`.
  static std::shared_ptr<Arrow> make(CGPoint origin, CGFloat size);
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  const std::shared_ptr<CAShapeLayer>& shapeLayer() const { return shapeLayer_; }
  const UIColor& arrowColor() const { return arrowColor_; }
  /// Also the triangle's fill.
  void setArrowColor(const UIColor& color);
  /// The triangle follows the arrow's width.
  void layoutSubviews() override;

 private:
  void drawTriangle();
  std::shared_ptr<CAShapeLayer> shapeLayer_;
  UIColor arrowColor_ = UIColor::black();
};

/// A text field that offers its options in a list under (or above) itself. Typing filters them
/// (case-insensitive substring); choosing a row reports the option's text, its position among
/// `optionArray` and its id, then writes the text into the field. The list lives on the view of
/// the controller that holds the field, over a clear full-size view that closes it when tapped.
/// The field is its own delegate and the open list's data source. Main thread only.
class IOSDropDown : public UITextField,
                    public UITextFieldDelegate,
                    public UITableViewDataSource,
                    public UITableViewDelegate {
 public:
  using SelectCompletion = std::function<void(const std::string& text, long index, long id)>;
  using Completion = std::function<void()>;

  using UITextField::UITextField;
  ~IOSDropDown() override;
  void initWithFrame(CGRect frame) override;
  /// Settings the file gives take effect on the finished field, as if set after creation.
  bool initWithCoder(NSCoder& coder) override;

  // Settings; an interface file may set each of these by name.
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat h) { rowHeight_ = h; }
  const UIColor& rowBackgroundColor() const { return rowBackgroundColor_; }
  void setRowBackgroundColor(const UIColor& c) { rowBackgroundColor_ = c; }
  const UIColor& selectedRowColor() const { return selectedRowColor_; }
  void setSelectedRowColor(const UIColor& c) { selectedRowColor_ = c; }
  bool hideOptionsWhenSelect() const { return hideOptionsWhenSelect_; }
  void setHideOptionsWhenSelect(bool h) { hideOptionsWhenSelect_ = h; }
  bool isSearchEnable() const { return isSearchEnable_; }
  /// Puts the tap recognisers again (on the arrow when searchable, else on the whole field).
  void setIsSearchEnable(bool enabled);
  const UIColor& borderColor() const { return borderColor_; }
  void setBorderColor(const UIColor& c);
  CGFloat listHeight() const { return listHeight_; }
  void setListHeight(CGFloat h) { listHeight_ = h; }
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat w);
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat r);
  CGFloat arrowSize() const { return arrowSize_; }
  void setArrowSize(CGFloat size);
  const UIColor& arrowColor() const { return arrowColor_; }
  void setArrowColor(const UIColor& color);
  bool checkMarkEnabled() const { return checkMarkEnabled_; }
  void setCheckMarkEnabled(bool e) { checkMarkEnabled_ = e; }
  bool handleKeyboard() const { return handleKeyboard_; }
  void setHandleKeyboard(bool h) { handleKeyboard_ = h; }

  // Options.
  const std::vector<std::string>& optionArray() const { return optionArray_; }
  /// Shows them all.
  void setOptionArray(std::vector<std::string> options);
  const std::vector<std::string>& optionImageArray() const { return optionImageArray_; }
  /// Image names of the catalogue, by row.
  void setOptionImageArray(std::vector<std::string> names);
  const std::vector<long>& optionIds() const { return optionIds_; }
  /// One per position of `optionArray`.
  void setOptionIds(std::vector<long> ids) { optionIds_ = std::move(ids); }
  const std::string& searchText() const { return searchText_; }
  /// Filters the options.
  void setSearchText(std::string text);

  // State.
  /// The options as shown (all, or the filtered ones).
  const std::vector<std::string>& dataArray() const { return dataArray_; }
  const std::vector<std::string>& imageArray() const { return imageArray_; }
  /// The row chosen in the list as shown; forgotten when the search text changes.
  std::optional<long> selectedIndex() const { return selectedIndex_; }
  CGFloat tableheightX() const { return tableheightX_; }
  CGFloat keyboardHeight() const { return keyboardHeight_; }
  CGPoint pointToParent() const { return pointToParent_; }
  std::shared_ptr<UIViewController> parentController() const { return parentController_.lock(); }
  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<UITableView>& table() const { return table_; }
  const std::shared_ptr<UIView>& shadow() const { return shadow_; }
  const std::shared_ptr<Arrow>& arrow() const { return arrow_; }

  // Callbacks.
  void whenSelected(SelectCompletion completion) { didSelectCompletion_ = std::move(completion); }
  void whenTableWillAppear(Completion completion) { tableWillAppear_ = std::move(completion); }
  /// Called when the opening animation ends.
  void whenTableDidAppear(Completion completion) { tableDidAppear_ = std::move(completion); }
  void whenTableWillDisappear(Completion completion) { tableWillDisappear_ = std::move(completion); }
  void whenTableDidDisappear(Completion completion) { tableDidDisappear_ = std::move(completion); }

  virtual void buildAccessoryViews();
  virtual void installTapRecognizers();
  virtual void openList();
  /// Ends half a second later, when the list is gone.
  virtual void closeList();
  /// Opens the list when it is closed, closes it when it is open.
  virtual void touchAction();
  virtual void resizeList();

  // Its own delegate.
  bool textFieldShouldBeginEditing(UITextField&) override;
  void textFieldDidBeginEditing(UITextField&) override;
  bool textFieldShouldChangeCharacters(UITextField&, NSRange range, const std::string& replacement) override;
  bool textFieldShouldReturn(UITextField&) override;

  // The open list's table.
  long numberOfRows(UITableView&, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  void setUpField();
  void keyboardWillShow(const Notification& notification);
  void keyboardWillHide(const Notification& notification);
  void showAll();
  /// Above the field when the room below it is less than the keyboard and the list need.
  CGFloat listY() const;
  std::shared_ptr<UIView> parentView() const;
  static void applyListShadow(UIView& view);

  std::shared_ptr<Arrow> arrow_;
  std::shared_ptr<UITableView> table_;
  std::shared_ptr<UIView> shadow_;
  std::optional<long> selectedIndex_;
  CGFloat rowHeight_ = 30;
  UIColor rowBackgroundColor_ = UIColor::white();
  UIColor selectedRowColor_ = UIColor::cyan();
  bool hideOptionsWhenSelect_ = true;
  bool isSearchEnable_ = true;
  UIColor borderColor_ = UIColor::lightGray();
  CGFloat listHeight_ = 150;
  CGFloat borderWidth_ = 0;
  CGFloat cornerRadius_ = 5;
  CGFloat tableheightX_ = 100;
  std::vector<std::string> dataArray_;
  // The position in `optionArray` of each shown row, so a choice reports its own option.
  std::vector<long> dataPositions_;
  std::vector<std::string> imageArray_;
  std::weak_ptr<UIViewController> parentController_;
  CGPoint pointToParent_;
  std::shared_ptr<UIView> backgroundView_ = UIView::make();
  CGFloat keyboardHeight_ = 0;
  std::vector<std::string> optionArray_;
  std::vector<std::string> optionImageArray_;
  std::vector<long> optionIds_;
  std::string searchText_;
  CGFloat arrowSize_ = 15;
  UIColor arrowColor_ = UIColor::black();
  bool checkMarkEnabled_ = true;
  bool handleKeyboard_ = true;
  SelectCompletion didSelectCompletion_;
  Completion tableWillAppear_, tableDidAppear_, tableWillDisappear_, tableDidDisappear_;
  // The pair `installTapRecognizers` put last, taken off before it puts another.
  std::vector<std::shared_ptr<UIGestureRecognizer>> tapRecognizers_;
  bool decoding_ = false;
};
