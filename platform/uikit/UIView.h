#pragma once

#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

class NSCoder;
class UIGestureRecognizer;
class UIView;
class UIViewController;
class UIWindow;
class UIWindowScene;

struct UITouch {
  enum class Phase { began, moved, stationary, ended, cancelled };
  CGPoint locationInWindow;
  Phase phase = Phase::began;
  std::weak_ptr<UIView> view;
  std::weak_ptr<UIWindow> window;
  int tapCount = 1;
  /// Where the touch was at the event before this one (the touch dispatch fills it).
  CGPoint previousLocationInWindow;
  /// Clock uptime of the event, in seconds.
  double timestamp = 0;
  /// Where the touch is in `view`'s coordinates (nothing: the window's).
  CGPoint location(const UIView* in) const;
  CGPoint previousLocation(const UIView* in) const;
};
using UITouches = std::vector<std::shared_ptr<UITouch>>;

class UIResponder : public std::enable_shared_from_this<UIResponder> {
 public:
  virtual ~UIResponder() = default;
  virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  virtual bool isFirstResponder() const;
  /// Each passes the touches up the responder chain unless overridden.
  virtual void touchesBegan(const UITouches& touches);
  virtual void touchesMoved(const UITouches& touches);
  virtual void touchesEnded(const UITouches& touches);
  virtual void touchesCancelled(const UITouches& touches);
};

/// A view's controller (or another owner) told around the view's own layout.
class UIViewLayoutObserver {
 public:
  virtual ~UIViewLayoutObserver() = default;
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
};

enum class UIViewContentMode {
  scaleToFill,
  scaleAspectFit,
  scaleAspectFill,
  redraw,
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
};

enum UIViewAutoresizing : unsigned {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

/// Option bits of `UIView::animate`, with the platform's raw values.
enum UIViewAnimationOptions : unsigned {
  UIViewAnimationOptionLayoutSubviews = 1 << 0,
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
  UIViewAnimationOptionRepeat = 1 << 3,
  UIViewAnimationOptionAutoreverse = 1 << 4,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseIn = 1 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
};

/// The platform's `UIView.AnimationCurve`, with its raw values.
enum class UIViewAnimationCurve { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

/// Made only by the view and controller factories, so nothing builds a view or controller past its
/// initialiser sequence (`std::make_shared<UILabel>()` does not compile). Every constructor of a
/// view or controller takes it first; a subclass inherits its base's with `using Base::Base;`.
class UIFactoryKey {
  friend class UIView;
  friend class UIViewController;
  UIFactoryKey() = default;
};

/// A class's name as interface files spell it: the type's own name, without namespaces.
std::string UIClassNameOf(const std::type_info& type);

inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;
inline constexpr CGSize UILayoutFittingCompressedSize{0, 0};
inline constexpr CGSize UILayoutFittingExpandedSize{10000, 10000};

/// A rectangle of the screen, backed by a layer. Made with `UIView::make<T>(frame)`, which runs
/// the initialiser sequence: the subclass's member defaults, then `initWithFrame` (a subclass
/// override calls its base first, then its own set-up). Main thread only. A parent owns its
/// subviews; the superview link is weak.
///
/// Layout: `setNeedsLayout` marks a view; a pass runs on the main queue for windows with marked
/// views (and at once for `layoutIfNeeded`): constraints updated bottom-up, solved, then
/// `layoutSubviews` top-down, then drawing. An assignment of an equal value marks nothing. What
/// a view marks during its own `layoutSubviews` waits for the next pass; a view that keeps doing
/// so for 64 passes in a row is reported once ("layout feedback loop: <class>") and left alone
/// until something outside its layout changes.
class UIView : public UIResponder, public CALayerDelegate {
 public:
  template <class T = UIView, class... Args>
  static std::shared_ptr<T> make(CGRect frame = {}, Args&&... args) {
    checkMainThread("UIView.make");
    auto view = std::make_shared<T>(UIFactoryKey{}, std::forward<Args>(args)...);
    view->attachLayer();
    view->initWithFrame(frame);
    return view;
  }
  /// The interface-file path: nothing when the class refuses `initWithCoder`.
  template <class T = UIView, class... Args>
  static std::shared_ptr<T> makeWithCoder(NSCoder& coder, Args&&... args) {
    checkMainThread("UIView.makeWithCoder");
    auto view = std::make_shared<T>(UIFactoryKey{}, std::forward<Args>(args)...);
    view->attachLayer();
    if (!view->initWithCoder(coder)) return nullptr;
    return view;
  }

  explicit UIView(UIFactoryKey) {}
  ~UIView() override;
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  /// The class's name from its type (`UIClassNameOf`), for interface files, logs and lookups.
  std::string className() const { return UIClassNameOf(typeid(*this)); }

  // Initialisers.
  virtual void initWithFrame(CGRect frame);
  virtual bool initWithCoder(NSCoder& coder);
  virtual void awakeFromNib() {}
  /// The platform's layerClass: the layer made for a new view of this class.
  virtual std::shared_ptr<CALayer> makeBackingLayer() const { return CALayer::make(); }

  // Geometry. The setters the platform itself calls are virtual; the engine writes frames
  // through `setBounds` and `setCenter`.
  CGRect frame() const;
  virtual void setFrame(const CGRect& frame);
  CGRect bounds() const { return layer_->bounds(); }
  virtual void setBounds(const CGRect& bounds);
  CGPoint center() const { return layer_->position(); }
  virtual void setCenter(CGPoint center);
  CGAffineTransform transform() const { return transform_; }
  void setTransform(const CGAffineTransform& t);
  const std::shared_ptr<CALayer>& layer() const { return layer_; }

  // Looks.
  CGFloat alpha() const { return layer_->opacity(); }
  void setAlpha(CGFloat a);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(std::optional<UIColor> color);
  /// Inherited from the superview when not set.
  UIColor tintColor() const;
  void setTintColor(std::optional<UIColor> color);
  virtual void tintColorDidChange() {}
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
  bool isOpaque() const { return layer_->isOpaque(); }
  void setOpaque(bool o) { layer_->setOpaque(o); }
  UIViewContentMode contentMode() const { return contentMode_; }
  virtual void setContentMode(UIViewContentMode m);
  CGFloat contentScaleFactor() const { return layer_->contentsScale(); }
  void setContentScaleFactor(CGFloat s) { layer_->setContentsScale(s); }
  std::shared_ptr<UIView> maskView() const { return mask_; }
  void setMaskView(std::shared_ptr<UIView> mask);
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> l) { accessibilityLabel_ = std::move(l); }

  // Tree.
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  /// The window the view is in, or nothing.
  std::shared_ptr<UIWindow> window() const;
  /// Re-adding a subview moves it to the front; it is never listed twice.
  void addSubview(const std::shared_ptr<UIView>& view);
  void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
  void insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
  void insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  void sendSubviewToBack(const std::shared_ptr<UIView>& view);
  void exchangeSubview(size_t a, size_t b);
  /// Also leaves a stack's arranged views and drops constraints to items outside the subtree.
  virtual void removeFromSuperview();
  bool isDescendant(const UIView& of) const;
  /// Self, then depth-first through the subviews.
  std::shared_ptr<UIView> viewWithTag(int tag);

  // Hooks.
  virtual void willMoveToSuperview(const std::shared_ptr<UIView>& /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(const std::shared_ptr<UIView>& /*subview*/) {}
  virtual void willRemoveSubview(const std::shared_ptr<UIView>& /*subview*/) {}
  virtual void traitCollectionDidChange(const std::optional<UITraitCollection>& /*previous*/) {}

  // Coordinates (nothing: the window's), transforms included.
  CGPoint convertPointTo(CGPoint p, const UIView* to) const;
  CGPoint convertPointFrom(CGPoint p, const UIView* from) const;
  CGRect convertRectTo(const CGRect& r, const UIView* to) const;
  CGRect convertRectFrom(const CGRect& r, const UIView* from) const;
  virtual std::shared_ptr<UIView> hitTest(CGPoint point);
  virtual bool pointInside(CGPoint point) const;
  std::shared_ptr<UIResponder> nextResponder() const override;

  // Layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  /// Lays out at once, from the outermost ancestor that needs it, down through this subtree.
  void layoutIfNeeded();
  /// The base applies the constraint engine's frames to the subviews that use constraints.
  virtual void layoutSubviews();
  void setNeedsUpdateConstraints();
  bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
  void updateConstraintsIfNeeded();
  virtual void updateConstraints() {}
  virtual CGSize sizeThatFits(CGSize size) const;
  void sizeToFit();
  /// The smallest (or largest) size its own constraints allow, closest to `target`.
  CGSize systemLayoutSizeFitting(CGSize target) const;
  CGSize systemLayoutSizeFitting(CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical) const;
  virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
  /// For views whose intrinsic height follows their width (wrapping text): the intrinsic size
  /// when laid out `width` wide. Layout measures again at the solved width within the same pass.
  virtual std::optional<CGSize> intrinsicContentSizeAtWidth(CGFloat /*width*/) const { return std::nullopt; }
  /// Layout asks a view for its intrinsic size again only after this (also told to the superview,
  /// whose size may be made of this one's).
  void invalidateIntrinsicContentSize();
  UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = UIViewAutoresizing(mask); }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool t);
  void setLayoutObserver(std::weak_ptr<UIViewLayoutObserver> o) { layoutObserver_ = std::move(o); }

  // Auto Layout.
  const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<NSLayoutConstraint>& c);
  void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs);
  void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& c);
  void removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& cs);
  UILayoutPriority contentHuggingPriority(NSLayoutConstraintAxis axis) const;
  void setContentHuggingPriority(UILayoutPriority p, NSLayoutConstraintAxis axis);
  UILayoutPriority contentCompressionResistancePriority(NSLayoutConstraintAxis axis) const;
  void setContentCompressionResistancePriority(UILayoutPriority p, NSLayoutConstraintAxis axis);
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(UIEdgeInsets m);
  /// A window's are its unsafe edges (none unless set: a window of the program has no notch); any
  /// other view's are the part of its window's unsafe area it overlaps, plus what was set on it.
  UIEdgeInsets safeAreaInsets() const;
  void setSafeAreaInsets(UIEdgeInsets i);
  std::shared_ptr<UILayoutGuide> layoutMarginsGuide();
  std::shared_ptr<UILayoutGuide> safeAreaLayoutGuide();
  void addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide);
  const std::vector<std::shared_ptr<UILayoutGuide>>& layoutGuides() const { return guides_; }
  /// Constraints the view makes for itself (a stack view's), rebuilt on demand.
  virtual void generatedConstraints(std::vector<std::shared_ptr<NSLayoutConstraint>>& /*out*/) {}

  NSLayoutXAxisAnchor leadingAnchor() { return {layoutItem(), NSLayoutAttribute::leading}; }
  NSLayoutXAxisAnchor trailingAnchor() { return {layoutItem(), NSLayoutAttribute::trailing}; }
  NSLayoutXAxisAnchor leftAnchor() { return {layoutItem(), NSLayoutAttribute::left}; }
  NSLayoutXAxisAnchor rightAnchor() { return {layoutItem(), NSLayoutAttribute::right}; }
  NSLayoutYAxisAnchor topAnchor() { return {layoutItem(), NSLayoutAttribute::top}; }
  NSLayoutYAxisAnchor bottomAnchor() { return {layoutItem(), NSLayoutAttribute::bottom}; }
  NSLayoutDimension widthAnchor() { return {layoutItem(), NSLayoutAttribute::width}; }
  NSLayoutDimension heightAnchor() { return {layoutItem(), NSLayoutAttribute::height}; }
  NSLayoutXAxisAnchor centerXAnchor() { return {layoutItem(), NSLayoutAttribute::centerX}; }
  NSLayoutYAxisAnchor centerYAnchor() { return {layoutItem(), NSLayoutAttribute::centerY}; }
  NSLayoutYAxisAnchor firstBaselineAnchor() { return {layoutItem(), NSLayoutAttribute::firstBaseline}; }
  NSLayoutYAxisAnchor lastBaselineAnchor() { return {layoutItem(), NSLayoutAttribute::lastBaseline}; }

  // Direction and traits.
  UISemanticContentAttribute semanticContentAttribute() const { return semantic_; }
  void setSemanticContentAttribute(UISemanticContentAttribute a);
  static UIUserInterfaceLayoutDirection userInterfaceLayoutDirection(UISemanticContentAttribute a);
  UIUserInterfaceLayoutDirection effectiveUserInterfaceLayoutDirection() const;
  UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UIUserInterfaceStyle s);
  virtual UITraitCollection traitCollection() const;

  // Drawing.
  virtual void draw(const CGRect& /*rect*/) {}
  void setNeedsDisplay();
  void setNeedsDisplay(const CGRect& rect);
  /// Draws this subtree's views that need it (what the pass does after layout).
  void displayIfNeeded() { displaySubtree(); }
  /// What `draw` drew last time, for tests.
  std::vector<CGContextOperation> lastDrawOperations() const;
  /// True for classes that draw themselves in `draw`; the display pass draws only those.
  virtual bool drawsContent() const { return false; }
  /// Runs `draw` straight into `ctx`, in the view's bounds and clipped to them: the renderer's way
  /// to show the content at a scale other than the one it was drawn at, without resampling.
  void drawContent(const std::shared_ptr<CGContext>& ctx);

  // Gestures: the view owns its recognisers, in the order added.
  void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& g);
  void removeGestureRecognizer(const UIGestureRecognizer& g);
  void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& g) {
    if (g) removeGestureRecognizer(*g);
  }
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;
  // The free-function forms, so that calls written for them inside a view class still compile.
  static void addGestureRecognizer(UIView& view, const std::shared_ptr<UIGestureRecognizer>& g);
  static void removeGestureRecognizer(UIView& view, const UIGestureRecognizer& g);
  static std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers(const UIView& view);

  // Editing.
  /// Asks the first responder in this subtree to resign; unforced it may refuse.
  virtual bool endEditing(bool force);

  // Associated objects: a strong bag per view and one per class.
  void setAssociatedObject(const std::string& key, std::any value);
  std::any associatedObject(const std::string& key) const;
  template <class T>
  static std::map<std::string, std::any>& classBag() {
    return classBagFor(std::type_index(typeid(T)));
  }

  // Appearance: class-wide settings applied to each instance when it first joins a window,
  // before its first layout. A value the instance set itself (it says so with
  // `noteAppearanceOverride`) wins.
  template <class T>
  static void setAppearance(const std::string& key, std::function<void(T&)> apply) {
    registerAppearance(
        std::type_index(typeid(T)), [](UIView& v) { return dynamic_cast<T*>(&v) != nullptr; }, key,
        [apply = std::move(apply)](UIView& v) { apply(dynamic_cast<T&>(v)); });
  }
  static void clearAppearance();
  void noteAppearanceOverride(const std::string& key) { appearanceOverrides_.push_back(key); }

  // Animation.
  static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                      std::function<void(bool)> completion = {});
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool)> completion = {}) {
    animate(duration, 0, 0, animations, std::move(completion));
  }
  static void animateWithSpring(double duration, double delay, CGFloat damping, CGFloat velocity, unsigned options,
                                const std::function<void()>& animations, std::function<void(bool)> completion = {});
  static void transition(const std::shared_ptr<UIView>& view, double duration, unsigned options,
                         const std::function<void()>& animations, std::function<void(bool)> completion = {});
  static void performWithoutAnimation(const std::function<void()>& actions);
  static bool areAnimationsEnabled();

  // CALayerDelegate.
  void layoutSublayersOfLayer(CALayer& layer) override;
  bool displayLayer(CALayer& layer) override;

  /// Runs a layout pass for every window with marked views, then draws; the main queue runs it.
  static void runLayoutPass();

  /// The main-thread rule of views, layers and controllers (`Thread::checkMainThread`).
  static void checkMainThread(const char* what);

 protected:
  /// Tells the layout engine that something it reads changed.
  void noteEngineChange();
  NSLayoutItem layoutItem() { return NSLayoutItem{weakView(), {}}; }
  std::weak_ptr<UIView> weakView() { return std::static_pointer_cast<UIView>(shared_from_this()); }
  std::shared_ptr<UIView> selfView() { return std::static_pointer_cast<UIView>(shared_from_this()); }
  std::shared_ptr<const UIView> selfView() const { return std::static_pointer_cast<const UIView>(shared_from_this()); }
  /// Called when the window changes for every view of a moved subtree.
  void moveToWindow(const std::shared_ptr<UIWindow>& window);
  /// Records a property change as an animation when inside an animation block.
  void recordAnimation(const std::string& key, const CAValue& from, const CAValue& to);

 private:
  friend class UIWindow;
  friend class LayoutEngine;
  friend struct UIViewState;
  friend class NSLayoutConstraint;
  friend class UIStackView;
  void attachLayer();
  void insertSubviewAt(const std::shared_ptr<UIView>& view, size_t index);
  void resizeSubviews(CGSize oldSize);
  void layoutSubtree();
  void updateConstraintsSubtree();
  void displaySubtree();
  void applyEngineFrames();
  void activate(const std::shared_ptr<NSLayoutConstraint>& c);
  void deactivate(const std::shared_ptr<NSLayoutConstraint>& c);
  void dropConstraintsLeaving(const UIView& subtree);
  static std::map<std::string, std::any>& classBagFor(std::type_index type);
  static void registerAppearance(std::type_index type, std::function<bool(UIView&)> matches, const std::string& key,
                                 std::function<void(UIView&)> apply);
  void applyAppearance();
  CGAffineTransform transformToSuperview() const;
  void traitsMayHaveChanged(const std::optional<UITraitCollection>& previous);

  std::shared_ptr<CALayer> layer_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::weak_ptr<UIWindow> window_;
  CGAffineTransform transform_;
  std::optional<UIColor> backgroundColor_;
  std::optional<UIColor> tintColor_;
  UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
  std::shared_ptr<UIView> mask_;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  bool multipleTouch_ = false;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  std::optional<std::string> accessibilityLabel_;
  UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool translatesMask_ = true;
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
  UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
  UILayoutPriority compression_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
  UIEdgeInsets layoutMargins_{8, 8, 8, 8};
  UIEdgeInsets safeAreaInsets_;
  uint64_t intrinsicGeneration_ = 1;
  std::vector<std::shared_ptr<UILayoutGuide>> guides_;
  std::shared_ptr<UILayoutGuide> marginsGuide_;
  std::shared_ptr<UILayoutGuide> safeAreaGuide_;
  UISemanticContentAttribute semantic_ = UISemanticContentAttribute::unspecified;
  UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
  std::optional<UITraitCollection> lastTraits_;
  std::weak_ptr<UIViewLayoutObserver> layoutObserver_;
  std::map<std::string, std::any> associated_;
  bool needsLayout_ = false;
  bool needsUpdateConstraints_ = true;
  bool needsDisplay_ = true;
  bool inOwnLayout_ = false;
  bool markedDuringLayout_ = false;
  int feedbackPasses_ = 0;
  bool feedbackReported_ = false;
  bool feedbackStopped_ = false;
  bool appearanceApplied_ = false;
  std::vector<std::string> appearanceOverrides_;
};

/// The safe-area insets of a view at `rect` (window coordinates) whose superview lies at `parent`
/// with `parentInsets`, plus its `own`.
UIEdgeInsets inheritedSafeArea(UIEdgeInsets own, UIEdgeInsets parentInsets, CGRect parent, CGRect rect);

/// The root of a view tree that is shown: it runs the tree's layout passes. Windows are listed
/// in the environment (weakly) while they are visible.
class UIWindow : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  void makeKeyAndVisible();
  /// Shows the window (listed in `windows()`) without making it key.
  void makeVisible();
  void makeKey();
  bool isKeyWindow() const;
  CGFloat windowLevel() const { return level_; }
  void setWindowLevel(CGFloat l) { level_ = l; }
  UITraitCollection traitCollection() const override;
  /// The window style: the environment's unless overridden.
  static UIUserInterfaceStyle environmentStyle();
  static void setEnvironmentStyle(UIUserInterfaceStyle s);
  static UIUserInterfaceLayoutDirection applicationLayoutDirection();
  static void setApplicationLayoutDirection(UIUserInterfaceLayoutDirection d);
  /// Visible windows, bottom first: by level, then in the order they were shown.
  static std::vector<std::shared_ptr<UIWindow>> windows();
  static std::shared_ptr<UIWindow> keyWindow();
  /// The main screen's size and scale (`UIScreen::main()`).
  static CGRect screenBounds();
  static CGFloat screenScale();

  /// The window's root controller (see `setRootViewController(UIWindow&, ...)`).
  std::shared_ptr<UIViewController> rootViewController() const;
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  /// The scene the window was made for, or nothing.
  std::shared_ptr<UIWindowScene> windowScene() const;
  // The free-function forms, callable unqualified inside a window class.
  static std::shared_ptr<UIViewController> rootViewController(const UIWindow& window);
  static void setRootViewController(UIWindow& window, std::shared_ptr<UIViewController> controller);
  static std::shared_ptr<UIWindowScene> windowScene(const UIWindow& window);

 private:
  CGFloat level_ = 0;
};
