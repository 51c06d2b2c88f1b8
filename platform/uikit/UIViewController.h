#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSCoder;
class UINavigationController;
class UINavigationItem;

enum class UIModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  currentContext,
  custom,
  overFullScreen,
  overCurrentContext,
  popover,
  none
};
enum class UIModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };
enum class UIStatusBarStyle { default_, lightContent, darkContent };
enum UIInterfaceOrientationMask : unsigned {
  UIInterfaceOrientationMaskPortrait = 1 << 1,
  UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
  UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
  UIInterfaceOrientationMaskAll = 0x1e,
};

/// Seconds an animated presentation or dismissal takes on the clock.
inline constexpr double UIPresentationAnimationDuration = 0.3;

/// Manages one screen's view. Made with `UIViewController::make<T>(args...)` (the plain
/// initialiser, then `init()`), or `makeWithNib<T>(name)` whose view comes from the interface
/// file of that name (the class name when empty). The view loads on first access: `loadView`,
/// then `viewDidLoad` once. Main thread only.
///
/// Presentation: links are set at the call; the views join or leave the window, with the
/// appearance callbacks, at the end of the current main task (after 0.3 s on the clock when
/// animated); the completion is queued after the last callback.
class UIViewController : public UIResponder, public UIViewLayoutObserver {
 public:
  template <class T = UIViewController, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    UIView::checkMainThread("UIViewController.make");
    auto vc = std::make_shared<T>(UIFactoryKey{}, std::forward<Args>(args)...);
    vc->init();
    return vc;
  }
  template <class T = UIViewController, class... Args>
  static std::shared_ptr<T> makeWithNib(std::string nibName, Args&&... args) {
    UIView::checkMainThread("UIViewController.makeWithNib");
    auto vc = std::make_shared<T>(UIFactoryKey{}, std::forward<Args>(args)...);
    vc->nibName_ = nibName.empty() ? vc->className() : std::move(nibName);
    vc->init();
    return vc;
  }
  /// The interface-file path: nothing when the class refuses `initWithCoder`.
  template <class T = UIViewController, class... Args>
  static std::shared_ptr<T> makeWithCoder(NSCoder& coder, Args&&... args) {
    UIView::checkMainThread("UIViewController.makeWithCoder");
    auto vc = std::make_shared<T>(UIFactoryKey{}, std::forward<Args>(args)...);
    if (!vc->initWithCoder(coder)) return nullptr;
    return vc;
  }
  explicit UIViewController(UIFactoryKey) {}
  ~UIViewController() override;
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  /// The class's name from its type (`UIClassNameOf`), for interface files and logs.
  std::string className() const { return UIClassNameOf(typeid(*this)); }
  virtual void init() {}
  virtual bool initWithCoder(NSCoder& coder);
  virtual void awakeFromNib() {}
  const std::optional<std::string>& nibName() const { return nibName_; }

  // The view.
  std::shared_ptr<UIView> view();
  std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<UIView> view);
  void loadViewIfNeeded() { view(); }
  /// Loads the interface file named `nibName` with this controller as owner, or makes a plain view.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  void viewWillLayoutSubviews() override {}
  void viewDidLayoutSubviews() override {}
  bool isAppeared() const { return appearance_ == Appearance::appeared; }

  // Presentation.
  /// A child answers for its container.
  std::shared_ptr<UIViewController> presentedViewController() const;
  std::shared_ptr<UIViewController> presentingViewController() const;
  /// Calls `completion` on main once `controller` has appeared, also unanimated. Refused, with a
  /// log line and no completion, while this controller (or the full-screen ancestor it presents
  /// through) presents, has a transition pending, or has no window.
  void present(std::shared_ptr<UIViewController> controller, bool animated, std::function<void()> completion = {});
  /// Dismisses what this controller presents and everything above it; on a controller that
  /// presents nothing, its presenter does so. On a controller neither presenting nor presented:
  /// nothing, and no completion.
  void dismiss(bool animated, std::function<void()> completion = {});
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle s) { presentationStyle_ = s; }
  UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(UIModalTransitionStyle s) { transitionStyle_ = s; }

  // Containment.
  std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<UIViewController>>& children() const { return children_; }
  void addChild(const std::shared_ptr<UIViewController>& child);
  void removeFromParent();
  virtual void willMoveToParent(const std::shared_ptr<UIViewController>& /*parent*/) {}
  virtual void didMoveToParent(const std::shared_ptr<UIViewController>& /*parent*/) {}
  std::shared_ptr<UINavigationController> navigationController() const;
  /// Sends the appearance callbacks to this controller and the children it forwards to.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // Looks and bars.
  const std::optional<std::string>& title() const { return title_; }
  virtual void setTitle(std::optional<std::string> title);
  std::shared_ptr<UINavigationItem> navigationItem();
  UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UIUserInterfaceStyle s);
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::default_; }
  virtual unsigned supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskPortrait; }
  void setNeedsStatusBarAppearanceUpdate() {}

  /// The view's superview, else the presenter.
  std::shared_ptr<UIResponder> nextResponder() const override;

 protected:
  /// The children that get this controller's appearance callbacks (a navigation controller: its top).
  virtual std::vector<std::shared_ptr<UIViewController>> appearanceChildren() const { return children_; }
  std::shared_ptr<UIViewController> selfController() {
    return std::static_pointer_cast<UIViewController>(shared_from_this());
  }

 private:
  enum class Appearance { disappeared, appearing, appeared, disappearing };
  static bool coversPresenter(UIModalPresentationStyle s);
  void runPresentation(std::shared_ptr<UIViewController> presented, bool animated, std::function<void()> completion);
  void runDismissal(bool animated, std::function<void()> completion);

  std::optional<std::string> nibName_;
  std::shared_ptr<UIView> view_;
  bool loadingView_ = false;
  Appearance appearance_ = Appearance::disappeared;
  bool appearanceAnimated_ = false;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  uint64_t presentationSerial_ = 0;
  bool transitionPending_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool presenterHidden_ = false;
  // The input that was editing under this controller when it was presented: it edits again once
  // this controller is dismissed.
  std::weak_ptr<UIResponder> restoresFirstResponder_;
  UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::automatic;
  UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::coverVertical;
  std::weak_ptr<UIViewController> parent_;
  std::vector<std::shared_ptr<UIViewController>> children_;
  std::optional<std::string> title_;
  std::shared_ptr<UINavigationItem> navigationItem_;
  UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
};

/// The window's root controller: its view fills the window. The window keeps it.
/// The root gets its appearance callbacks at the end of the main task once the window is shown.
void setRootViewController(UIWindow& window, std::shared_ptr<UIViewController> controller);
std::shared_ptr<UIViewController> rootViewController(const UIWindow& window);
/// The controller whose view `view` is, or nothing.
std::shared_ptr<UIViewController> viewControllerOwning(const UIView& view);
