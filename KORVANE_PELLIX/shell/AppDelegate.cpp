/*
 * Sets the application up at launch and decides what a push may open. In front, willPresent opens
 * the request at once over the top screen when the owner is logged in, and otherwise leaves a
 * banner. A tapped notification goes through didReceive, which parks the id in SecurityToken and
 * lets a CheckBearer screen open it. Both keep the payload in `userInfo` first, and both ask
 * transactionShowing and mayOpenRequestOver, so that no second request and no listed screen is
 * disturbed.
 */
#include "KORVANE_PELLIX/shell/AppDelegate.h"

#include "KORVANE_PELLIX/account/SendSupportController.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationBar.h"

#include <algorithm>
#include <array>

namespace {

// The screens nothing pushed may cover: login, lock, PIN entry, sign-off, activation and outcome.
// By name: most of them belong to parts of the application built after this one.
constexpr std::array<std::string_view, 17> kUninterruptible{"userLoginViewController",
                                                            "SecondLoginViewController",
                                                            "PinSercurity",
                                                            "TouchSercurity",
                                                            "IdentityToken",
                                                            "CreateChangePin",
                                                            "ConfirmChangePin",
                                                            "SecurityNoneAPI",
                                                            "TouchConfirm",
                                                            "IdentityNonToken",
                                                            "CheckLoginController",
                                                            "ActivationViewController",
                                                            "ActivateCreatePin",
                                                            "ActivateConfirmPin",
                                                            "NewRecoveryCode",
                                                            "ResultController",
                                                            "AuthorizeForBioLoginVC"};

// A missing key and a value of another type give the same nullopt. The pointer form of any_cast
// returns null on a wrong type, where the reference form would throw on an unexpected payload.
std::optional<std::string> text(const std::map<std::string, std::any>& userInfo, const std::string& key) {
  auto found = userInfo.find(key);
  if (found == userInfo.end()) return std::nullopt;
  if (const auto* value = std::any_cast<std::string>(&found->second)) return *value;
  return std::nullopt;
}

// May be null, for instance before a window has its root, so the callers test it.
std::shared_ptr<UIViewController> topScreen() { return topmostViewController(keyWindowRootViewController()); }

/// The request of a push, and whether anything at all may open for it now.
struct PushedRequest {
  // Not empty when it comes from pushedRequest.
  std::string transactionID;
  // Empty when the push names no cluster or its name was refused.
  std::string clusterName;
};

// The id decides whether there is a request at all; a missing or refused cluster name does not
// stop it.
std::optional<PushedRequest> pushedRequest(const std::map<std::string, std::any>& userInfo) {
  auto id = text(userInfo, "transactionID");
  if (!id || id->empty()) return std::nullopt;
  return PushedRequest{*id, acceptedClusterName(text(userInfo, "x-cluster-name").value_or(""), "x-cluster-name")};
}

// Logs as well as answers, so the callers ask it after checking that the push holds a request.
bool transactionShowing() {
  if (!SecurityToken::shared()->isShowingTransaction) return false;
  log("Transaction Controller Did Running", LogLevel::info);
  return true;
}

}  // namespace

// Null when the application has no delegate or one of another class.
std::shared_ptr<AppDelegate> AppDelegate::current() {
  return std::dynamic_pointer_cast<AppDelegate>(UIApplication::shared()->delegate());
}

// Compares the exact class name: a renamed screen, or a subclass reporting its own name, is
// covered again until the table lists it. The array's size has to follow its entries, as a larger
// one would be filled up with empty names.
bool mayOpenRequestOver(const UIViewController& top) {
  const std::string name = top.className();
  return std::find(kUninterruptible.begin(), kUninterruptible.end(), name) == kUninterruptible.end();
}

std::string acceptedClusterName(std::string name, std::string_view source) {
  bool control = std::any_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, the bytes of a non-ASCII letter are negative, 0xC3 being -61, and
    // would pass as smaller than 0x20. Unsigned, 0xC3 is 195 and the letter is accepted.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (!control) return name;
  log("KORVANE_PELLIX/AppDelegate " + std::string(source) + " holds a control character; the request goes without it",
      LogLevel::error);
  // The whole name is dropped, not just the character: "eu-1" comes back unchanged, "eu\n1"
  // becomes empty. The log entry names the source and not the value.
  return {};
}

// Does not ask mayOpenRequestOver itself; the caller has to do that first. Without a top screen
// the request is not opened.
void openTransactionView(const std::string& transactionID, const std::string& clusterName) {
  auto top = topScreen();
  if (!top) return;
  auto screen = UIViewController::make<TransactionView>();
  screen->transactionID = transactionID;
  screen->clusterName = clusterName;
  animateTransitionFromRight(*top);
  presentOverFullScreen(*top, screen);
}

bool AppDelegate::didFinishLaunching(UIApplication&, const std::map<std::string, std::any>&) {
  auto self = std::static_pointer_cast<AppDelegate>(shared_from_this());
  auto center = UNUserNotificationCenter::current();
  // Set before launch returns, as the system requires for delivering the tap on a notification
  // that started the application.
  center->setDelegate(std::static_pointer_cast<UNUserNotificationCenterDelegate>(self));
  center->requestAuthorization(UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
                               [](bool granted, std::optional<NSError> error) {
                                 // A refusal by the owner is no error: it arrives as `granted`
                                 // false with no error set.
                                 if (error)
                                   log("Notification permission: " + error->localizedDescription, LogLevel::error);
                                 log(std::string("Notification permission granted: ") + (granted ? "true" : "false"),
                                     LogLevel::info);
                               });
  registerForRemoteNotifications(std::static_pointer_cast<RemoteNotificationsDelegate>(self));
  PushMessaging::configure();
  PushMessaging::messaging()->setDelegate(std::static_pointer_cast<PushMessagingDelegate>(self));
  // The appearance proxy affects bars that enter a window later, so it is styled here, before
  // launch ends.
  auto bars = UINavigationBar::appearance();
  bars->setBarTintColor(navBarColor());
  applyTitleStyle(*bars);
  registerApplicationClasses();
  installTextViewTouchRule();
  return true;
}

// Each path calls `completion` exactly once, with 0 to show nothing or with `shown` for the
// banner.
void AppDelegate::willPresent(UNUserNotificationCenter&, const UNNotification& notification,
                              std::function<void(UNNotificationPresentationOptions)> completion) {
  userInfo = notification.request.content.userInfo;
  const auto shown = UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList |
                     UNNotificationPresentationOptionSound | UNNotificationPresentationOptionBadge;
  auto request = pushedRequest(userInfo);
  if (!request || transactionShowing()) return completion(0);
  auto session = SecurityToken::shared();
  auto top = topScreen();
  // All three are needed: after a restart the device is still activated, but the token in memory
  // is empty, so the push stays a banner.
  bool loggedIn = UserDefaults::standard().boolValue("deviceActivated") &&
                  !UserDefaults::standard().boolValue("logOut") && !session->accessToken.empty();
  // Not now: the person sees the banner, and a tap keeps the request for the bearer check.
  if (!loggedIn || !top || !mayOpenRequestOver(*top)) return completion(shown);
  // The request screen takes the banner's place, hence the 0 below.
  openTransactionView(request->transactionID, request->clusterName);
  completion(0);
}

void AppDelegate::didReceive(UNUserNotificationCenter&, const UNNotificationResponse& response,
                             std::function<void()> completion) {
  userInfo = response.notification.request.content.userInfo;
  auto request = pushedRequest(userInfo);
  auto session = SecurityToken::shared();
  // Without an access token nothing is parked, and the payload remains in `userInfo` alone.
  if (!request || transactionShowing() || session->accessToken.empty()) return completion();
  // Parked before the screens are looked at, so a bearer check that is already up can find it, and
  // it stays parked when none may be presented now.
  session->transactionID = request->transactionID;
  // Back from the background the bearer check is up already, and it opens the request; in front
  // nothing else brings one.
  auto top = topScreen();
  // A CheckBearer on top would otherwise get a second one over it. In any state but active no
  // screen is presented here.
  if (top && mayOpenRequestOver(*top) && !std::dynamic_pointer_cast<CheckBearer>(top) &&
      UIApplication::shared()->applicationState() == UIApplication::State::active) {
    auto check = UIViewController::make<CheckBearer>();
    presentOverFullScreen(*top, check);
  }
  completion();
}

void AppDelegate::didRegisterForRemoteNotifications(const Data& deviceToken) {
  // The device token is just passed on; the token kept in `pushToken` arrives separately, in
  // didReceiveRegistrationToken.
  PushMessaging::messaging()->setAPNSToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const NSError& error) {
  log("Remote notifications registration failed: " + error.localizedDescription, LogLevel::error);
}

void AppDelegate::didReceiveRegistrationToken(PushMessaging&, std::optional<std::string> token) {
  // A nullopt clears the earlier token, so an outdated one is not kept. The log tells received
  // from lost without the token itself.
  pushToken = std::move(token);
  log(pushToken ? "Push registration token received" : "Push registration token lost", LogLevel::info);
}
