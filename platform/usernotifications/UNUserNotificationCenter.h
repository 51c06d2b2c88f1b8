#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NSError.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DispatchQueue;

using UNAuthorizationOptions = uint32_t;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionBadge = 1 << 0;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionSound = 1 << 1;
inline constexpr UNAuthorizationOptions UNAuthorizationOptionAlert = 1 << 2;

using UNNotificationPresentationOptions = uint32_t;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBadge = 1 << 0;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionSound = 1 << 1;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionAlert = 1 << 2;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionList = 1 << 3;
inline constexpr UNNotificationPresentationOptions UNNotificationPresentationOptionBanner = 1 << 4;

inline constexpr const char* UNNotificationDefaultActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
inline constexpr const char* UNErrorDomain = "UNErrorDomain";

enum class UNAuthorizationStatus { notDetermined = 0, denied = 1, authorized = 2 };

struct UNNotificationContent {
  std::string title;
  std::string body;
  std::map<std::string, std::any> userInfo;
};

struct UNNotificationRequest {
  std::string identifier;
  UNNotificationContent content;
};

struct UNNotification {
  UNNotificationRequest request;
  Date date;
};

struct UNNotificationResponse {
  UNNotification notification;
  std::string actionIdentifier = UNNotificationDefaultActionIdentifier;
};

class UNUserNotificationCenter;

class UNUserNotificationCenterDelegate {
 public:
  virtual ~UNUserNotificationCenterDelegate() = default;
  /// A notification that arrives while the app is in the foreground. Call `completion` with how
  /// to show it (0: not at all).
  virtual void willPresent(UNUserNotificationCenter& /*center*/, const UNNotification& /*notification*/,
                           std::function<void(UNNotificationPresentationOptions)> completion) {
    completion(0);
  }
  /// The person tapped a notification. Call `completion` when done.
  virtual void didReceive(UNUserNotificationCenter& /*center*/, const UNNotificationResponse& /*response*/,
                          std::function<void()> completion) {
    completion();
  }
};

/// The app's notification centre, one per process. Permission answers, remote registration and
/// delivery are scripted through `UserNotificationsStandIn`.
///
/// A notification tapped before the app has a delegate (a cold launch from a notification) is
/// kept and handed to the delegate set before launching finishes, on main after the set; once
/// the app has finished launching, a tap without a delegate is logged and dropped, and so is
/// what was kept.
class UNUserNotificationCenter : public std::enable_shared_from_this<UNUserNotificationCenter> {
 public:
  static std::shared_ptr<UNUserNotificationCenter> current();

  /// Held weakly, as the platform does.
  void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate);
  std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const;

  /// Asks the person once; later calls give the stored answer, also after a restart of the
  /// process (the answer is the device's). `completion` runs on a background queue.
  void requestAuthorization(UNAuthorizationOptions options,
                            std::function<void(bool granted, std::optional<NSError> error)> completion);
  UNAuthorizationStatus authorizationStatus() const;

 private:
  friend class UserNotificationsStandIn;
  /// On main: hands a tap to the delegate, or keeps it while the app is launching.
  void receiveTap(const UNNotification& notification);
  void dropKeptTaps(const char* why);

  mutable std::mutex mutex_;  // guards delegate_, keptTaps_, launchObserving_
  std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
  std::vector<UNNotification> keptTaps_;
  bool launchObserving_ = false;
  std::shared_ptr<DispatchQueue> queue_;
};

/// Where the app hears about its remote-notification registration (the application delegate's
/// two calls).
class RemoteNotificationsDelegate {
 public:
  virtual ~RemoteNotificationsDelegate() = default;
  virtual void didRegisterForRemoteNotifications(const Data& deviceToken) = 0;
  virtual void didFailToRegisterForRemoteNotifications(const NSError& error) = 0;
};

/// Registers the app with the push service; the answer reaches `delegate` on main.
void registerForRemoteNotifications(std::weak_ptr<RemoteNotificationsDelegate> delegate);

/// The userInfo of a remote notification whose payload is `payload`: objects as
/// std::map<std::string, std::any>, arrays as std::vector<std::any>, strings as std::string,
/// integers as int64_t, other numbers as double, Booleans as bool, null as an empty std::any.
/// Nothing but an object gives an empty map.
std::map<std::string, std::any> userInfoFromPayload(const JSON& payload);

/// The person, the device's notification settings and the push service, as tests and the
/// service stand-in drive them. Calls from any thread; delegate calls always run on main. It is
/// the device's, so the permission and the answers last across `Environment::restartProcess()`.
///
/// Without permission (denied) nothing is shown: no foreground presentation, no banner, no tap;
/// the delivery is recorded as "notShown".
class UserNotificationsStandIn {
 public:
  enum class Delivery {
    foreground,         // the app is in front: willPresent only
    foregroundThenTap,  // willPresent; when shown (alert, banner or list), the banner is tapped
    tap,                // from the lock screen or the background: didReceive only
  };
  struct Record {
    // "requestAuthorization", "register", "willPresent", "presented", "didReceive", "notShown",
    // "banner"
    std::string call;
    std::map<std::string, std::any> userInfo;
    UNNotificationPresentationOptions presentationOptions = 0;
  };

  static std::shared_ptr<UserNotificationsStandIn> shared();

  /// The person's answer to the permission prompt (default: granted).
  void setAuthorizationAnswer(bool granted);
  /// The permission as the device's settings hold it (the person may change it there).
  UNAuthorizationStatus authorizationStatus() const;
  void setAuthorizationStatus(UNAuthorizationStatus status);
  /// The push service's answer to registration: a device token, or an error when none.
  void setRegistrationAnswer(std::optional<Data> deviceToken);
  /// Delivers a push with `userInfo` (e.g. "transactionID", "x-cluster-name").
  void deliver(std::map<std::string, std::any> userInfo, Delivery delivery);
  /// A push from the push service with `payload` (a JSON object) as its userInfo, met as the
  /// device meets it: with the app in front it comes to willPresent, and its banner, when shown,
  /// is tapped if `tapped`; with the app launched but not in front the person taps it on the lock
  /// screen if `tapped`, which brings the app to the front first; before the app has launched the
  /// tap starts it (the tap waits for the launching app's delegate). Not tapped and not in front,
  /// it is recorded as "banner" only. Main thread.
  void deliverRemote(const JSON& payload, bool tapped = true);
  std::vector<Record> records() const;

 private:
  friend class UNUserNotificationCenter;
  friend void registerForRemoteNotifications(std::weak_ptr<RemoteNotificationsDelegate>);
  void record(Record record);

  mutable std::mutex mutex_;  // guards everything below
  bool granted_ = true;
  UNAuthorizationStatus status_ = UNAuthorizationStatus::notDetermined;
  std::optional<Data> deviceToken_ = Data(32, 0xA5);
  std::vector<Record> records_;
  int nextIdentifier_ = 1;
};
