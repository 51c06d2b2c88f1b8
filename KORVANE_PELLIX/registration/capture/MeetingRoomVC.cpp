/*
 * Fills the host view with a conference view that is already joined, and ends the meeting on back.
 * The view must be set before the screen loads, because it is embedded only once, in
 * `viewDidLoad`.
 */
#include "KORVANE_PELLIX/registration/capture/MeetingRoomVC.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

void MeetingRoomVC::loadView() { loadInterfaceFile(*this, "MeetingRoomVC"); }

void MeetingRoomVC::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto host = meetingHostView.lock();
  if (!meetingView || !host) return;
  meetingView->setDelegate(std::static_pointer_cast<MeetingRoomVC>(selfController()));
  // Comes before the constraints, since activating one needs both views in the same hierarchy.
  host->addSubview(meetingView);
  // Left on, the autoresizing mask would become constraints of its own and conflict with the four
  // edges below.
  meetingView->setTranslatesAutoresizingMaskIntoConstraints(false);
  meetingView->topAnchor().constraintEqualTo(host->topAnchor())->setActive(true);
  meetingView->bottomAnchor().constraintEqualTo(host->bottomAnchor())->setActive(true);
  meetingView->leadingAnchor().constraintEqualTo(host->leadingAnchor())->setActive(true);
  meetingView->trailingAnchor().constraintEqualTo(host->trailingAnchor())->setActive(true);
  if (auto item = navItem.lock()) item->setTitle(localizedText("text.register.prompt.meeting.room.nav"));
}

void MeetingRoomVC::tapBack() {
  // After `readyToClose` has let go of the view there is nothing to leave, and back just
  // dismisses.
  if (meetingView) meetingView->leave();
  dismiss(/*animated=*/false);
}

void MeetingRoomVC::readyToClose(ConferenceView&, const ConferenceEventData&) {
  // The view stays in the host until the screen closes; only the screen's hold goes.
  onMain(weakSelf(this), [](MeetingRoomVC& self) {
    self.setNeedsStatusBarAppearanceUpdate();
    self.meetingView.reset();
  })();
}
