#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/vendor/conference/ConferenceView.h"

#include <memory>

class UINavigationBar;
class UINavigationItem;

/// The running meeting, full screen: hosts the conference view `MeetingController` joined
/// (`meetingView`, set before presentation) and is its delegate. Back leaves the conference and
/// returns to the invitation; the conference's ready-to-close lets go of the view. Main thread.
class MeetingRoomVC : public UIViewController, public ConferenceViewDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UIView> meetingHostView;
  std::shared_ptr<ConferenceView> meetingView;

  void tapBack();

  void readyToClose(ConferenceView& view, const ConferenceEventData& data) override;
};
