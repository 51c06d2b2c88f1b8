#pragma once

#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIView.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIApplication;

/// Posted once the delegate's didFinishLaunching has returned.
inline const std::string UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline const std::string UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const std::string UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const std::string UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const std::string UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
/// Posted when the person's text size changes; userInfo[UIContentSizeCategoryNewValueKey] holds
/// the new `UIContentSizeCategory`.
inline const std::string UIContentSizeCategoryDidChangeNotification = "UIContentSizeCategoryDidChangeNotification";
inline const std::string UIContentSizeCategoryNewValueKey = "UIContentSizeCategoryNewValueKey";

class UIApplicationDelegate : public std::enable_shared_from_this<UIApplicationDelegate> {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual bool didFinishLaunching(UIApplication&, const std::map<std::string, std::any>& /*options*/) { return true; }
  virtual void willTerminate(UIApplication&) {}
};

/// The running application: its delegate, windows and scenes. `UIApplication::shared()`.
/// The launch, state changes and URL openings a person causes on the device are methods here,
/// so the program and tests drive the same paths.
class UIApplication : public UIResponder {
 public:
  enum class State { active, inactive, background };
  static std::shared_ptr<UIApplication> shared();

  std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> d) { delegate_ = std::move(d); }
  State applicationState() const { return state_; }
  /// Whether the delegate's didFinishLaunching has returned in this process.
  bool hasFinishedLaunching() const { return launched_; }
  /// Visible windows, bottom first; the key window.
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  std::shared_ptr<UIWindow> keyWindow() const;
  /// Connected scenes, in the order they connected.
  const std::vector<std::shared_ptr<UIScene>>& connectedScenes() const { return scenes_; }
  UIUserInterfaceLayoutDirection userInterfaceLayoutDirection() const;
  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int n) { badge_ = n; }
  /// URLs asked to be opened outside the application, for tests.
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void open(const std::string& url) { opened_.push_back(url); }

  // What the device does.
  /// Finishes launching with `delegate`, connects one window scene with the delegate that
  /// `makeSceneDelegate` gives (URL contexts when opened by a link) and activates it.
  void launch(std::shared_ptr<UIApplicationDelegate> delegate,
              std::function<std::shared_ptr<UISceneDelegate>()> makeSceneDelegate,
              std::vector<UIOpenURLContext> urlContexts = {});
  void resignActive();
  void becomeActive();
  void enterBackground();
  /// From the background: will-enter-foreground, then active.
  void enterForeground();
  /// A tapped notification brings the application back: it becomes active first, then
  /// `deliver` (the notification centre's didReceive) runs.
  void openFromNotification(const std::function<void()>& deliver);
  /// A link with the application's scheme: to the connected scene, else a launch with it.
  void openURL(const std::string& url);

 private:
  void setSceneState(UIScene::ActivationState s);
  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::vector<std::shared_ptr<UIScene>> scenes_;
  State state_ = State::inactive;
  bool launched_ = false;
  int badge_ = 0;
  std::vector<std::string> opened_;
};

/// The program's entry: launches the application with `delegate` and one scene whose delegate
/// `makeSceneDelegate` gives, then runs the main loop until the process exits
/// (`Environment::exitProcess`) or `shouldStop` holds. Gives the exit code (0 when stopped).
int UIApplicationMain(std::shared_ptr<UIApplicationDelegate> delegate,
                      std::function<std::shared_ptr<UISceneDelegate>()> makeSceneDelegate,
                      std::function<bool()> shouldStop = {});
