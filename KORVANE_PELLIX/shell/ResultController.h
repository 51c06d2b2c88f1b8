#pragma once

#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIImageView;
class UILabel;

/// The outcome screen of a finished operation: a result image and one line of text for 3
/// seconds, then it leaves by itself for the screen its mode names. The presenter sets
/// `resultStatus` (and what that mode reads), then presents it over full screen with
/// cross-dissolve, unanimated. Mode names are compared exactly; one that names no mode goes home
/// at once. Its layout is the interface file named after the class. Nothing cancels a
/// continuation once scheduled; a screen released before then does nothing.
class ResultController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  bool changeDevice = false;  // carried for the presenter
  std::string refreshToken;   // set by the activation flow; not read here
  std::string fullname;       // passed to the home screen in mode "true"
  std::string resultStatus;
  std::optional<int64_t> credentialID;
  std::optional<int64_t> versionCert;
  std::optional<std::string> multiSign;
  std::optional<int64_t> scal_type;
  /// "EN" or "VN", from the stored language when the view loads.
  std::string lang;
  std::string iccid;
  std::string errorDescription;  // the second line of "activateFailed"

  std::weak_ptr<UIImageView> img_view;
  std::weak_ptr<UIImageView> img_view_top;
  std::weak_ptr<UIImageView> img_view_mid;
  std::weak_ptr<UILabel> lbl_result;

  void loadView() override;
  void viewDidLoad() override;
  /// Shows the mode's image and text and schedules its continuation 3 seconds later (an unknown
  /// mode leaves at once). Main thread.
  void applyResultStatus();

 private:
  using Step = std::function<void(const std::shared_ptr<UIViewController>& presenter)>;
  /// The push from the left, then the unanimated dismissal; `then` gets the presenter.
  void back(Step then);
  /// The unanimated dismissal without the push.
  void quietly(Step then);
  void continueFor(const std::string& mode);
  /// Back, then a new home screen (with `fullname` when `withName`) over the presenter.
  void presentHome(bool withName);
  void afterFailedActivation();
  void logOutAfterPasswordChange();
};
