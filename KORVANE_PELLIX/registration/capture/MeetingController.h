#pragma once

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

class ConferenceView;
class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;

/// The invitation to a video meeting with an operator, opened from an inbox message: made with
/// its plain initialiser, the meeting server (`domain`, a host name) and the room set by the
/// opener. Joining first checks that the server answers over HTTPS, then joins the room with the
/// owner's user name and shows it full screen (`MeetingRoomVC`). A server that does not answer
/// with 2xx, or a `domain` that is no host name, gives the server-failure toast. Main thread.
class MeetingController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  std::string domain;
  std::string meetingID;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<ContinueButton> videoButton;
  std::weak_ptr<UILabelPadding_Center> lbl_requestJoin;
  /// The conference view of the last join, or nothing before one.
  std::shared_ptr<ConferenceView> conferenceView;

  /// "https://" + `domain` when `domain` is a host name (letters, digits, "-" and ".", maybe ":"
  /// and a port); nothing otherwise. The domain comes from a message, so nothing else may steer
  /// the address.
  std::optional<std::string> meetingServerURL() const;
  /// The conference's defaults: this server (none without a valid one), no welcome page.
  void setupDefaultOptions();
  void setupTexts();
  /// Probes the server; its answer comes back on main.
  void checkMeetingServer();
  /// Reachable: joins the room in a new conference view and shows it; else the failure toast.
  void joinMeeting(bool reachable);

  void openMeetingWithSender(UIButton& sender);
  void back(UIBarButtonItem& sender);

  void textFieldDidBeginEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 private:
  bool keyboardTapAdded_ = false;
};
