#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIScene;
class UIWindowScene;

/// A URL the scene was opened with.
struct UIOpenURLContext {
  std::string url{};
  std::optional<std::string> sourceApplication{};
};

struct UISceneConnectionOptions {
  std::vector<UIOpenURLContext> urlContexts{};
};

struct UISceneSession {
  std::string persistentIdentifier{};
  std::string role = "UIWindowSceneSessionRoleApplication";
};

class UISceneDelegate : public std::enable_shared_from_this<UISceneDelegate> {
 public:
  virtual ~UISceneDelegate() = default;
  virtual void sceneWillConnectTo(UIScene& /*scene*/, const UISceneSession& /*session*/,
                                  const UISceneConnectionOptions& /*options*/) {}
  virtual void sceneDidDisconnect(UIScene&) {}
  virtual void sceneDidBecomeActive(UIScene&) {}
  virtual void sceneWillResignActive(UIScene&) {}
  virtual void sceneWillEnterForeground(UIScene&) {}
  virtual void sceneDidEnterBackground(UIScene&) {}
  virtual void sceneOpenURLContexts(UIScene&, const std::vector<UIOpenURLContext>&) {}
};

/// One instance of the application's user interface. The scene keeps its delegate.
class UIScene : public std::enable_shared_from_this<UIScene> {
 public:
  enum class ActivationState { unattached, foregroundActive, foregroundInactive, background };
  virtual ~UIScene() = default;
  ActivationState activationState() const { return state_; }
  std::shared_ptr<UISceneDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UISceneDelegate> d) { delegate_ = std::move(d); }
  const UISceneSession& session() const { return session_; }

 protected:
  friend class UIApplication;
  ActivationState state_ = ActivationState::unattached;
  std::shared_ptr<UISceneDelegate> delegate_;
  UISceneSession session_;
};

/// A scene with windows on the main screen.
class UIWindowScene : public UIScene {
 public:
  /// A window of this scene, screen-sized (the platform's `UIWindow(windowScene:)`).
  std::shared_ptr<UIWindow> makeWindow();
  /// Its windows that are still alive, in the order made.
  std::vector<std::shared_ptr<UIWindow>> windows() const;

 private:
  std::vector<std::weak_ptr<UIWindow>> windows_;
};

/// The scene a window was made for, or nothing.
std::shared_ptr<UIWindowScene> windowScene(const UIWindow& window);
