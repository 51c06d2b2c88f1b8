#pragma once

#include "platform/uikit/UIApplication.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushMessaging.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIViewController;

/// The application's delegate and its push-notification entry. At launch, in this order: the
/// notification centre's delegate, the permission for badges, sounds and alerts, the remote
/// registration, the push-messaging client (this its delegate), the navigation bars' look and
/// the application's classes.
///
/// A push carries "transactionID" and "x-cluster-name"; its payload is kept in `userInfo`. While
/// a transaction shows, nothing opens ("Transaction Controller Did Running"), and nothing opens
/// over a login, lock, PIN-entry, sign-off, activation or outcome screen. A push arriving while
/// the application is in front, for an activated and logged-in owner, opens its
/// `TransactionView`. A tapped one is kept in the session for the bearer check, which a tap in
/// front also brings up.
class AppDelegate : public UIApplicationDelegate,
                    public UNUserNotificationCenterDelegate,
                    public RemoteNotificationsDelegate,
                    public PushMessagingDelegate {
 public:
  /// The running application's delegate, when it is one of these.
  static std::shared_ptr<AppDelegate> current();

  /// The payload of the last push.
  std::map<std::string, std::any> userInfo;
  /// The push-messaging registration token the activation sends; none before registration.
  std::optional<std::string> pushToken;

  bool didFinishLaunching(UIApplication& application, const std::map<std::string, std::any>& options) override;

  void willPresent(UNUserNotificationCenter& center, const UNNotification& notification,
                   std::function<void(UNNotificationPresentationOptions)> completion) override;
  void didReceive(UNUserNotificationCenter& center, const UNNotificationResponse& response,
                  std::function<void()> completion) override;

  void didRegisterForRemoteNotifications(const Data& deviceToken) override;
  void didFailToRegisterForRemoteNotifications(const NSError& error) override;
  void didReceiveRegistrationToken(PushMessaging& messaging, std::optional<std::string> token) override;
};

/// Whether a pushed or linked request may open over `top`: not over a login, lock, PIN-entry,
/// sign-off, activation (the recovery of an account excepted) or outcome screen.
bool mayOpenRequestOver(const UIViewController& top);

/// `name` as a request header may carry it; one holding a control character is dropped (an
/// ERROR line naming `source`, never the value) and the request goes on without a cluster.
std::string acceptedClusterName(std::string name, std::string_view source);

/// Presents a `TransactionView` for the request from the screen on top of the key window (over
/// full screen, cross-dissolve, unanimated, after the push from the right). Main thread.
void openTransactionView(const std::string& transactionID, const std::string& clusterName);
