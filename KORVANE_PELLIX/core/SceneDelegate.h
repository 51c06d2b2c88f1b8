#pragma once

#include "KORVANE_PELLIX/approval/WebBrowser.h"
#include "platform/uikit/UIScene.h"

#include <memory>
#include <string>

class UIWindow;

/// The delegate of the application's scene, and what a link of the URL scheme left with it.
/// FIXME: the start-up configuration, the first screen, the bearer check and the links
/// themselves; the approval screen only reads the fields below.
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
};
