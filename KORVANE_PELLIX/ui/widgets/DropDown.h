#pragma once

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DropDownCell;
class UIBarButtonItem;
class UIImageView;
class UINib;
struct Notification;

/// What a drop-down list opens against: a view, or a bar button item through the view that shows
/// it (so the item must be in a bar first). Held weakly.
class AnchorView {
 public:
  AnchorView() = default;
  template <class V>
  requires std::is_base_of_v<UIView, V> AnchorView(const std::shared_ptr<V>& view)
      : view_(std::static_pointer_cast<UIView>(view)) {}     // NOLINT: any view
  AnchorView(const std::shared_ptr<UIBarButtonItem>& item);  // NOLINT: any item anchors too

  /// The view the list is placed against; nothing once the anchor is gone.
  std::shared_ptr<UIView> plainView() const;
  bool isBarButtonItem() const { return isItem_; }

 private:
  std::weak_ptr<UIView> view_;
  std::weak_ptr<UIBarButtonItem> item_;
  bool isItem_ = false;
};

/// Whether the on-screen keyboard shows and where, for every drop-down list: one per Environment,
/// listening from the first list made (or `DropDown::startListeningToKeyboard`).
class KeyboardListener : public std::enable_shared_from_this<KeyboardListener> {
 public:
  static std::shared_ptr<KeyboardListener> shared();
  ~KeyboardListener();

  bool isVisible() const { return isVisible_; }
  /// The keyboard's end frame as the last notification gave it (screen coordinates); zero when
  /// it gave none.
  CGRect keyboardFrame() const { return keyboardFrame_; }
  bool isListening() const { return isListening_; }
  void startListening();
  void keyboardWillShow(const Notification& notification);
  void keyboardWillHide(const Notification& notification);

 private:
  bool isVisible_ = false;
  CGRect keyboardFrame_;
  bool isListening_ = false;
};

/// Where a drop-down list goes, in window coordinates.
struct DropDownLayout {
  CGFloat x = 0;
  CGFloat y = 0;
  CGFloat width = 0;
  /// How much of the full list does not fit.
  CGFloat offscreenHeight = 0;
  CGFloat visibleHeight = 0;
  /// At least one whole row fits.
  bool canBeDisplayed = false;
};

/// An option list that opens under (or above) an anchor, over the whole active window, and
/// reports the option chosen: single selection closes on a tap, multiple selection stays open
/// and reports the whole set. It keeps clear of the keyboard and the window's edges; at most one
/// list shows at a time.
///
/// Settings take effect at once: a relayout asks for a constraint pass, which places the list
/// (`computeLayout`). The look settings are also the drop-down's appearance settings
/// (`UIView::setAppearance<DropDown>`), which a value set on the list itself overrides.
/// Main thread only.
class DropDown final : public UIView, public UITableViewDataSource, public UITableViewDelegate {
 public:
  enum class Direction { any, top, bottom };
  enum class DismissMode {
    onTap,      // a tap on the background hides the list
    automatic,  // any touch on the background hides it at once and goes no further
    manual,     // only the program hides it
  };
  using Action = std::function<void()>;
  using SelectionAction = std::function<void(long index, const std::string& item)>;
  using MultiSelectionAction =
      std::function<void(const std::vector<long>& indices, const std::vector<std::string>& items)>;
  using CellConfiguration = std::function<std::string(long index, const std::string& item)>;
  using CustomCellConfiguration = std::function<void(long index, const std::string& item, DropDownCell& cell)>;
  struct ShowResult {
    bool canBeDisplayed = false;
    CGFloat offscreenHeight = 0;
  };
  /// The twelve look settings, which are also the drop-down's appearance settings.
  struct Look {
    CGFloat cellHeight = 30;
    UIColor tableViewBackgroundColor = UIColor::white(0.94, 1);
    UIColor selectionBackgroundColor = UIColor::white(0.89, 1);
    UIColor separatorColor = UIColor::clear();
    CGFloat cornerRadius = 2;
    UIColor shadowColor = UIColor::darkGray();
    CGSize shadowOffset{0, 0};
    float shadowOpacity = 0.4F;
    CGFloat shadowRadius = 8;
    double animationduration = 0.15;
    UIColor textColor = UIColor::black();
    /// "Roboto-Regular" 15, else the regular system font of that size.
    UIFont textFont = UIFont::systemFont(15);
  };
  /// The values every list starts with.
  static Look defaultLook();

  using UIView::UIView;
  /// A list with these settings stored as they are, without their effects.
  static std::shared_ptr<DropDown> make(AnchorView anchorView, SelectionAction selectionAction = {},
                                        std::vector<std::string> dataSource = {}, CGPoint topOffset = {},
                                        CGPoint bottomOffset = {}, CellConfiguration cellConfiguration = {},
                                        Action cancelAction = {});
  ~DropDown() override;
  void initWithFrame(CGRect frame) override;

  // Shared by every list of the Environment.
  /// The list shown now, if any.
  static std::shared_ptr<DropDown> visibleDropDown();
  /// Copied into each new list (0x20002: user interaction, ease-out; 0x10002: ease-in).
  static unsigned defaultAnimationEntranceOptions();
  static void setDefaultAnimationEntranceOptions(unsigned options);
  static unsigned defaultAnimationExitOptions();
  static void setDefaultAnimationExitOptions(unsigned options);
  /// Lets the keyboard listener follow the keyboard before the first list exists.
  static void startListeningToKeyboard();
  /// Gives the drop-down's appearance the twelve look settings at their default values.
  static void applyDefaultAppearance();

  // Placement.
  const AnchorView& anchorView() const { return anchorView_; }
  void setAnchorView(AnchorView anchor);
  Direction direction() const { return direction_; }
  void setDirection(Direction d) { direction_ = d; }
  CGPoint topOffset() const { return topOffset_; }
  void setTopOffset(CGPoint offset);
  CGPoint bottomOffset() const { return bottomOffset_; }
  void setBottomOffset(CGPoint offset);
  CGFloat offsetFromWindowBottom() const { return offsetFromWindowBottom_; }
  void setOffsetFromWindowBottom(CGFloat offset);
  std::optional<CGFloat> width() const { return width_; }
  void setWidth(std::optional<CGFloat> width);
  /// Where the small arrow above the list sits; nothing shows none.
  std::optional<CGFloat> arrowIndicationX() const { return arrowIndicationX_; }
  void setArrowIndicationX(std::optional<CGFloat> x);

  // Look.
  CGFloat cellHeight() const { return look_.cellHeight; }
  void setCellHeight(CGFloat height);
  const UIColor& tableViewBackgroundColor() const { return look_.tableViewBackgroundColor; }
  void setTableViewBackgroundColor(const UIColor& color);
  /// The list's background: writes `tableViewBackgroundColor` (nothing is ignored).
  void setBackgroundColor(std::optional<UIColor> color) override;
  const UIColor& dimmedBackgroundColor() const { return dimmedBackgroundColor_; }
  /// The window-wide view's own background.
  void setDimmedBackgroundColor(const UIColor& color);
  const UIColor& selectionBackgroundColor() const { return look_.selectionBackgroundColor; }
  void setSelectionBackgroundColor(const UIColor& color);
  const UIColor& separatorColor() const { return look_.separatorColor; }
  void setSeparatorColor(const UIColor& color);
  CGFloat cornerRadius() const { return look_.cornerRadius; }
  void setCornerRadius(CGFloat radius);
  const UIColor& shadowColor() const { return look_.shadowColor; }
  void setShadowColor(const UIColor& color);
  CGSize shadowOffset() const { return look_.shadowOffset; }
  void setShadowOffset(CGSize offset);
  float shadowOpacity() const { return look_.shadowOpacity; }
  void setShadowOpacity(float opacity);
  CGFloat shadowRadius() const { return look_.shadowRadius; }
  void setShadowRadius(CGFloat radius);
  double animationduration() const { return look_.animationduration; }
  void setAnimationduration(double seconds);
  unsigned animationEntranceOptions() const { return animationEntranceOptions_; }
  void setAnimationEntranceOptions(unsigned options) { animationEntranceOptions_ = options; }
  unsigned animationExitOptions() const { return animationExitOptions_; }
  void setAnimationExitOptions(unsigned options) { animationExitOptions_ = options; }
  const CGAffineTransform& downScaleTransform() const { return downScaleTransform_; }
  void setDownScaleTransform(const CGAffineTransform& transform);
  const UIColor& textColor() const { return look_.textColor; }
  void setTextColor(const UIColor& color);
  const UIFont& textFont() const { return look_.textFont; }
  void setTextFont(const UIFont& font);
  const std::shared_ptr<UINib>& cellNib() const { return cellNib_; }
  /// The rows' interface file; its first object must be a `DropDownCell`.
  void setCellNib(std::shared_ptr<UINib> nib);

  // Options and callbacks.
  const std::vector<std::string>& dataSource() const { return dataSource_; }
  /// Forgets the selection.
  void setDataSource(std::vector<std::string> options);
  const std::vector<std::string>& localizationKeysDataSource() const { return localizationKeysDataSource_; }
  /// The options become the keys' localised texts.
  void setLocalizationKeysDataSource(std::vector<std::string> keys);
  const std::set<long>& selectedRowIndices() const { return selectedRowIndices_; }
  void setCellConfiguration(CellConfiguration configuration);
  void setCustomCellConfiguration(CustomCellConfiguration configuration);
  void setSelectionAction(SelectionAction action) { selectionAction_ = std::move(action); }
  /// Its presence makes the selection multiple.
  void setMultiSelectionAction(MultiSelectionAction action) { multiSelectionAction_ = std::move(action); }
  void setWillShowAction(Action action) { willShowAction_ = std::move(action); }
  void setCancelAction(Action action) { cancelAction_ = std::move(action); }
  DismissMode dismissMode() const { return dismissMode_; }
  void setDismissMode(DismissMode mode);

  // Showing and hiding.
  /// Shows the list in the active window, hiding any other list first (its cancel action runs).
  /// Nothing happens to a list already shown: (true, 0).
  ShowResult show(std::optional<CGAffineTransform> beforeTransform = std::nullopt,
                  std::optional<CGPoint> anchorPoint = std::nullopt);
  void hide();

  // Selection. Indices that name no row are ignored.
  /// Nothing: clears the selection.
  void selectRowAt(std::optional<long> index);
  void selectRow(long index);
  void selectRowsAt(const std::optional<std::set<long>>& indices);
  /// Also forgets the index; `deselectRow` deselects it in the table only.
  void deselectRowAt(std::optional<long> index);
  void deselectRow(long index);
  void deselectRowsAt(const std::optional<std::set<long>>& indices);
  void clearSelection();
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::optional<long> indexForSelectedRow() const;
  std::optional<std::string> selectedItem() const;

  /// The members reachable by name: the settings "cellHeight", "tableViewBackgroundColor",
  /// "backgroundColor", "selectionBackgroundColor", "separatorColor", "cornerRadius",
  /// "shadowColor", "shadowOffset", "shadowOpacity", "shadowRadius", "animationduration",
  /// "textColor" and "textFont" (an empty value for another key; false for a value of the wrong
  /// type)...
  std::any valueForKey(const std::string& key) const;
  bool setValueForKey(const std::string& key, const std::any& value);
  /// ... and the operations "show" (a `std::map<std::string, std::any>` with "canBeDisplayed"
  /// and "offScreenHeight"), "selectRow:" and "deselectRow:" (a `long` argument),
  /// "clearSelection", "indexPathForSelectedRow" (a `std::optional<IndexPath>`),
  /// "dismissableViewTapped", "keyboardUpdate" and "startListeningToKeyboard".
  std::any perform(const std::string& selector, const std::any& argument = {});

  // Placement and look.
  DropDownLayout computeLayout();
  /// The width of the widest option row, measured on one template cell.
  CGFloat fittingWidth();
  void dismissableViewTapped();
  void keyboardUpdate();

  // Views.
  const std::shared_ptr<UIView>& dismissableView() const { return dismissableView_; }
  const std::shared_ptr<UIView>& tableViewContainer() const { return tableViewContainer_; }
  const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
  /// Made on first use.
  std::shared_ptr<UIImageView> arrowIndication();

  // UIView.
  void updateConstraints() override;
  void layoutSubviews() override;
  std::shared_ptr<UIView> hitTest(CGPoint point) override;

  // The list's own table.
  long numberOfRows(UITableView&, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath indexPath) override;
  void didSelectRow(UITableView&, IndexPath indexPath) override;

 private:
  void setUp();
  void setupConstraints();
  void setupUI();
  void relayout() { setNeedsUpdateConstraints(); }
  void reload();
  void configureCell(DropDownCell& cell, long index) const;
  std::string optionAt(long index) const;
  bool namesRow(long index) const;
  void reportSelection(std::optional<long> added);
  void runEntrance(std::optional<CGPoint> anchorPoint, const CGAffineTransform& start);
  void runExit();
  void installDismissTap();

  std::shared_ptr<UIView> dismissableView_;
  std::shared_ptr<UIView> tableViewContainer_;
  std::shared_ptr<UITableView> tableView_;
  std::shared_ptr<DropDownCell> templateCell_;
  std::shared_ptr<UIImageView> arrowIndication_;
  std::shared_ptr<UIGestureRecognizer> dismissTap_;
  AnchorView anchorView_;
  Direction direction_ = Direction::any;
  CGPoint topOffset_;
  CGPoint bottomOffset_;
  CGFloat offsetFromWindowBottom_ = 0;
  std::optional<CGFloat> width_;
  std::optional<CGFloat> arrowIndicationX_;
  std::shared_ptr<NSLayoutConstraint> heightConstraint_, widthConstraint_, xConstraint_, yConstraint_;
  std::vector<std::shared_ptr<NSLayoutConstraint>> windowPins_;
  Look look_ = defaultLook();
  UIColor dimmedBackgroundColor_ = UIColor::clear();
  unsigned animationEntranceOptions_ = defaultAnimationEntranceOptions();
  unsigned animationExitOptions_ = defaultAnimationExitOptions();
  CGAffineTransform downScaleTransform_ = CGAffineTransform::makeScale(0.9, 0.9);
  std::shared_ptr<UINib> cellNib_;
  std::vector<std::string> dataSource_;
  std::vector<std::string> localizationKeysDataSource_;
  std::set<long> selectedRowIndices_;
  CellConfiguration cellConfiguration_;
  CustomCellConfiguration customCellConfiguration_;
  SelectionAction selectionAction_;
  MultiSelectionAction multiSelectionAction_;
  Action willShowAction_;
  Action cancelAction_;
  DismissMode dismissMode_ = DismissMode::onTap;
  bool didSetupConstraints_ = false;
  // Counts shows, so that the end of an exit a later show overtook leaves the list shown.
  unsigned showGeneration_ = 0;
};
