#pragma once

#include "KORVANE_PELLIX/approval/WebBrowser.h"
#include "platform/uikit/UIScene.h"

#include <memory>
#include <string>

class UIWindow;
class UIWindowScene;

/// The delegate of the application's scene: the start-up configuration, the first screen by the
/// stored state, the bearer check on each return to the foreground, and the links of the
/// application's URL scheme ("DorvTarnwell").
class SceneDelegate : public UISceneDelegate {
 public:
  /// The address opened after a request that a web page started, until a link gives another.
  static constexpr const char* defaultNextStep = "https://www.korvane-pellix.vn/";

  /// The delegate of the first connected scene, when it is one of these.
  static std::shared_ptr<SceneDelegate> current();

  std::shared_ptr<UIWindow> window;
  /// The application serves a request that a link of its URL scheme brought.
  bool isOpenFromURLScheme = false;
  /// The browser that link came from.
  WebBrowser openFromBrowser = WebBrowser::safari;
  /// The absolute https address to open once that request is done.
  std::string urlForNextStep = defaultNextStep;

  void sceneWillConnectTo(UIScene& scene, const UISceneSession& session,
                          const UISceneConnectionOptions& options) override;
  void sceneDidBecomeActive(UIScene& scene) override;
  void sceneOpenURLContexts(UIScene& scene, const std::vector<UIOpenURLContext>& contexts) override;

  /// The start-up configuration, in this order: the standard error into the log (when the
  /// program asked for it), "launchDate", the biometric lock falling back to "PIN" without
  /// usable biometrics, the transient lock flags cleared, the support identifier made once, the
  /// first run's clean-up and defaults ("isFirstRunDone"), the old sign-off switch moved to
  /// "requireAuth", "requireAuth" on with a passcode or biometrics, and without either the
  /// device-security alert once the window is key.
  void firstConfig();
  /// The first screen: the start screen before an activation; the login screen (in a navigation
  /// controller without a bar) after a logout or once the refresh token has run out; the home
  /// screen otherwise. Then the window is made key and visible, a link the scene was opened with
  /// is handled and the launch counts as finished.
  void handleFirstOpen(UIWindowScene& windowScene, const UISceneConnectionOptions& connectionOptions);
  /// The biometric lock falling back to "PIN" without usable biometrics, then, once launched and
  /// unless a link opened the application, a bearer check over the top screen while an
  /// activated, logged-in owner has a token and no transaction or security screen shows.
  void didBecomeActiveHandle(UIWindowScene& windowScene);
  /// A link of the URL scheme. With a "transactionID": the browser, the next step and the
  /// request are taken and the request opens (or waits for the session, as a pushed one does);
  /// without one (the return from a payment) nothing changes. Main thread.
  void handleURL(const std::string& url);

 private:
  bool securityAlertPending_ = false;
};
