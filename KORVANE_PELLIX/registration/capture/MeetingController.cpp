/*
 * Turns a host name and a room into a running video meeting: the host is vetted, then probed over
 * HTTPS, and joined only if the probe finds it reachable. A tap leads to `checkMeetingServer`,
 * whose answer arrives in `joinMeeting`; that builds the conference view, joins with it and hands
 * the same view to a `MeetingRoomVC` presented on top. The address is derived again from `domain`
 * at load, probe and join, so `domain` must be set before the view loads if the conference
 * defaults are to carry a server.
 */
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"

#include "KORVANE_PELLIX/approval/API.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/registration/capture/MeetingRoomVC.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/vendor/conference/ConferenceView.h"

#include <algorithm>

namespace {

constexpr size_t kMaxHostLength = 253;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHostCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

/// A host name with an optional ":" and port: nothing that could add a path, a user or a query.
bool isMeetingHost(const std::string& domain) {
  const auto colon = domain.find(':');
  // Without a colon `find` gives npos and substr(0, npos) takes the whole string, so a bare host
  // goes through the same checks as one with a port.
  const std::string host = domain.substr(0, colon);
  if (host.empty() || host.size() > kMaxHostLength || !std::all_of(host.begin(), host.end(), isHostCharacter))
    return false;
  // The character test alone would let ".example" or "a..b" through, as dots and hyphens are legal
  // characters there.
  if (host.front() == '.' || host.front() == '-' || host.find("..") != std::string::npos) return false;
  if (colon == std::string::npos) return true;
  const std::string port = domain.substr(colon + 1);
  // Digits only and at most five of them mean `stol` can neither throw nor overflow. "host:" fails
  // as empty, "host:443" gives 443, "host:70000" gets past this line and fails the range test, and
  // "host:1:2" fails here because its port text is "1:2".
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) return false;
  const long number = std::stol(port);
  return number > 0 && number <= 65535;
}

}  // namespace

void MeetingController::loadView() { loadInterfaceFile(*this, "MeetingController"); }

void MeetingController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupDefaultOptions();
  setupTexts();
}

void MeetingController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  setNeedsStatusBarAppearanceUpdate();
}

void MeetingController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  setNeedsStatusBarAppearanceUpdate();
  // Layout can run many times in a screen's life; the flag makes sure the keyboard helper is
  // attached only once.
  if (keyboardTapAdded_) return;
  keyboardTapAdded_ = true;
  hideKeyBoard(*this);
}

void MeetingController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  setNeedsStatusBarAppearanceUpdate();
}

std::optional<std::string> MeetingController::meetingServerURL() const {
  if (!isMeetingHost(domain)) return std::nullopt;
  return "https://" + domain;
}

void MeetingController::setupDefaultOptions() {
  ConferenceOptions defaults;
  defaults.serverURL = meetingServerURL();
  defaults.welcomePageEnabled = false;
  ConferenceDefaults::shared()->setDefaultConferenceOptions(std::move(defaults));
}

void MeetingController::setupTexts() {
  if (auto button = videoButton.lock()) button->label->setText(localizedText("text.register.prompt.meeting.join"));
  if (auto label = lbl_requestJoin.lock()) label->setText(localizedText("text.register.prompt.meeting.request.join"));
  if (auto item = navItem.lock()) item->setTitle(localizedText("text.register.prompt.meeting.room"));
}

void MeetingController::openMeetingWithSender(UIButton&) { checkMeetingServer(); }

void MeetingController::checkMeetingServer() {
  auto url = meetingServerURL();
  // A malformed host is never probed; the user sees the same toast as for a server that does not
  // answer.
  if (!url) return showServerFailure(*this, 0);
  API::checkServerReachable(
      *url, Completion<bool>("MeetingController probe", onMain(weakSelf(this), &MeetingController::joinMeeting)));
}

void MeetingController::joinMeeting(bool reachable) {
  if (!reachable) return showServerFailure(*this, 0);
  // `domain` is a public field and may have changed while the probe was under way, so the address
  // is derived and checked again here.
  auto url = meetingServerURL();
  if (!url) return showServerFailure(*this, 0);
  conferenceView = UIView::make<ConferenceView>();
  ConferenceOptions options;
  options.serverURL = *url;
  options.welcomePageEnabled = false;
  options.room = meetingID;
  // With no stored user name the join goes ahead under an empty display name.
  options.displayName = VexaKeystore::shared()->load("username").value_or("");
  conferenceView->join(options);
  conferenceView->setBackgroundColor(mainBackgroundColor());
  auto room = UIViewController::make<MeetingRoomVC>();
  room->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  room->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  // Must be set before `present`: the room embeds the view in its `viewDidLoad` and shows nothing
  // of the meeting without it. Both screens then share ownership of the view.
  room->meetingView = conferenceView;
  present(room, /*animated=*/true, [weak = std::weak_ptr<MeetingRoomVC>(room)] {
    if (auto shown = weak.lock()) shown->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
  });
}

void MeetingController::back(UIBarButtonItem&) { dismiss(/*animated=*/false); }

void MeetingController::textFieldDidBeginEditing(UITextField& textField) { textField.setPlaceholder(std::nullopt); }

bool MeetingController::textFieldShouldReturn(UITextField& textField) {
  textField.endEditing(/*force=*/true);
  return true;
}
