/*
 * Carries simulated pushes to the app's notification delegate and records what became of them. A
 * push is posted to main, where a denied permission stops it; otherwise it goes to willPresent or,
 * as a tap, to receiveTap, which passes it on, keeps it for a launching app or drops it.
 * Permission, device token and records belong to the device-wide UserNotificationsStandIn, while
 * delegate and kept taps belong to the per-process centre. Each object has its own non-recursive
 * mutex, released before any delegate call or completion, so callbacks may call back in.
 */
#include "platform/usernotifications/UNUserNotificationCenter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

#include <cstdio>
#include <vector>

namespace {

// Recurses through userInfoFromPayload for objects and through itself for array items, so nesting
// of any depth keeps its shape.
std::any valueFromPayload(const JSON& value) {
  switch (value.type()) {
    case JSON::value_t::object: return userInfoFromPayload(value);
    case JSON::value_t::array: {
      std::vector<std::any> items;
      for (const auto& item : value) items.push_back(valueFromPayload(item));
      return items;
    }
    case JSON::value_t::string: return value.get<std::string>();
    case JSON::value_t::boolean: return value.get<bool>();
    case JSON::value_t::number_integer: return value.get<int64_t>();
    // The JSON parser stores a non-negative literal such as 7 as unsigned, so ordinary counts and
    // ids come through here. A value integerValue cannot give falls back to double, which may lose
    // low digits.
    case JSON::value_t::number_unsigned:
      if (auto integer = integerValue(value)) return *integer;
      return value.get<double>();
    case JSON::value_t::number_float: return value.get<double>();
    // Null lands here. Its key stays in the map with an empty std::any, so finding a key does not
    // mean that std::any_cast will succeed.
    default: return std::any();
  }
}

}  // namespace

std::map<std::string, std::any> userInfoFromPayload(const JSON& payload) {
  std::map<std::string, std::any> userInfo;
  // Needed before the loop: it.key() throws for anything that is not an object.
  if (!payload.is_object()) return userInfo;
  for (auto it = payload.begin(); it != payload.end(); ++it) userInfo[it.key()] = valueFromPayload(it.value());
  return userInfo;
}

// The queue is set here rather than in a constructor, and requestAuthorization posts to it, so the
// centre has to be obtained through this call.
std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::current() {
  return Environment::current().shared<UNUserNotificationCenter>([] {
    auto center = std::make_shared<UNUserNotificationCenter>();
    center->queue_ = DispatchQueue::make("com.apple.usernotifications.answers");
    return center;
  });
}

void UNUserNotificationCenter::setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
  std::vector<UNNotification> kept;
  {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    // Setting a null or already expired delegate leaves the kept taps for a later one. Swapping
    // under the lock hands them over once, even if two delegates are set in quick succession.
    if (!delegate_.expired()) kept.swap(keptTaps_);
  }
  if (kept.empty()) return;
  // As at a cold launch: the tap arrives once the launch code that set the delegate has run.
  std::weak_ptr<UNUserNotificationCenter> weak = shared_from_this();
  // receiveTap looks the delegate up again when the block runs. If it has gone by then, the tap is
  // kept again or dropped, depending on whether launching has finished.
  DispatchQueue::main().async([weak, kept = std::move(kept)] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& notification : kept) self->receiveTap(notification);
  });
}

// The strong pointer returned keeps the delegate alive for the length of the caller's use of it.
std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

UNAuthorizationStatus UNUserNotificationCenter::authorizationStatus() const {
  return UserNotificationsStandIn::shared()->authorizationStatus();
}

// The options are recorded but do not affect the answer. A refusal is reported as granted = false
// with no error.
void UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options,
                                                    std::function<void(bool, std::optional<NSError>)> completion) {
  auto standIn = UserNotificationsStandIn::shared();
  UserNotificationsStandIn::Record record{"requestAuthorization", {}, options};
  standIn->record(record);
  bool granted;
  {
    // One lock covers the check and the write, so concurrent requests settle on one answer.
    // status_ is read directly because authorizationStatus() would lock the same mutex again.
    std::lock_guard lock(standIn->mutex_);
    // The scripted answer counts only while the status is notDetermined. With granted_ true the
    // first request stores authorized; after setAuthorizationAnswer(false), a second request still
    // reports true.
    if (standIn->status_ == UNAuthorizationStatus::notDetermined)
      standIn->status_ = standIn->granted_ ? UNAuthorizationStatus::authorized : UNAuthorizationStatus::denied;
    granted = standIn->status_ == UNAuthorizationStatus::authorized;
  }
  queue_->async([completion = std::move(completion), granted] { completion(granted, std::nullopt); });
}

void UNUserNotificationCenter::receiveTap(const UNNotification& notification) {
  if (auto delegate = this->delegate()) {
    UserNotificationsStandIn::shared()->record({"didReceive", notification.request.content.userInfo, 0});
    delegate->didReceive(*this, UNNotificationResponse{notification}, [] {});
    return;
  }
  if (UIApplication::shared()->hasFinishedLaunching()) {
    std::fprintf(stderr, "UNUserNotificationCenter: tapped notification %s has no delegate to go to; dropped\n",
                 notification.request.identifier.c_str());
    return;
  }
  bool observing;
  {
    std::lock_guard lock(mutex_);
    keptTaps_.push_back(notification);
    observing = launchObserving_;
    // The flag stays set, so two taps before launch are both kept but register one observer
    // between them.
    launchObserving_ = true;
  }
  if (observing) return;
  std::weak_ptr<UNUserNotificationCenter> weak = shared_from_this();
  // The token is not kept: the observer goes with the process's notification centre.
  NotificationCenter::defaultCenter().addObserver(
      UIApplicationDidFinishLaunchingNotification, nullptr, nullptr, [weak](const Notification&) {
        if (auto self = weak.lock()) self->dropKeptTaps("the app finished launching without a delegate");
      });
}

// Taps already handed over by setDelegate have left keptTaps_, so nothing is logged for them.
void UNUserNotificationCenter::dropKeptTaps(const char* why) {
  std::vector<UNNotification> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(keptTaps_);
  }
  for (const auto& notification : dropped)
    std::fprintf(stderr, "UNUserNotificationCenter: tapped notification %s dropped: %s\n",
                 notification.request.identifier.c_str(), why);
}

void registerForRemoteNotifications(std::weak_ptr<RemoteNotificationsDelegate> delegate) {
  auto standIn = UserNotificationsStandIn::shared();
  standIn->record({"register", {}, 0});
  std::optional<Data> token;
  {
    // The token is copied at the time of the call; a later setRegistrationAnswer does not change a
    // reply already queued.
    std::lock_guard lock(standIn->mutex_);
    token = standIn->deviceToken_;
  }
  DispatchQueue::main().async([delegate, token] {
    auto strong = delegate.lock();
    if (!strong) return;
    if (token)
      strong->didRegisterForRemoteNotifications(*token);
    else
      strong->didFailToRegisterForRemoteNotifications(
          NSError::make(NSCocoaErrorDomain, 3010, "remote notifications are not supported"));
  });
}

std::shared_ptr<UserNotificationsStandIn> UserNotificationsStandIn::shared() {
  return Environment::current().deviceShared<UserNotificationsStandIn>(
      [] { return std::make_shared<UserNotificationsStandIn>(); });
}

void UserNotificationsStandIn::setAuthorizationAnswer(bool granted) {
  std::lock_guard lock(mutex_);
  granted_ = granted;
}

UNAuthorizationStatus UserNotificationsStandIn::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void UserNotificationsStandIn::setAuthorizationStatus(UNAuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void UserNotificationsStandIn::setRegistrationAnswer(std::optional<Data> deviceToken) {
  std::lock_guard lock(mutex_);
  deviceToken_ = std::move(deviceToken);
}

void UserNotificationsStandIn::record(Record record) {
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(record));
}

std::vector<UserNotificationsStandIn::Record> UserNotificationsStandIn::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void UserNotificationsStandIn::deliver(std::map<std::string, std::any> userInfo, Delivery delivery) {
  std::string identifier;
  {
    std::lock_guard lock(mutex_);
    // Gives "push-1", "push-2" and so on. The counter is the device's, so numbering continues
    // across a process restart.
    identifier = "push-" + std::to_string(nextIdentifier_++);
  }
  std::weak_ptr<UserNotificationsStandIn> weak = shared();
  DispatchQueue::main().async([weak, userInfo, delivery, identifier] {
    auto self = weak.lock();
    if (!self) return;
    // Permission is checked as the block runs, so a change made after deliver() was called still
    // counts. The centre and its delegate are looked up then too.
    if (self->authorizationStatus() == UNAuthorizationStatus::denied) {
      self->record({"notShown", userInfo, 0});
      return;
    }
    auto center = UNUserNotificationCenter::current();
    UNNotification notification{{identifier, {"", "", userInfo}}, Date(Environment::current().clock().now())};
    if (delivery == Delivery::tap) return center->receiveTap(notification);
    auto delegate = center->delegate();
    // A foreground push without a delegate ends here and leaves no record, unlike a tap, which may
    // be kept.
    if (!delegate) return;
    self->record({"willPresent", userInfo, 0});
    // The completion holds the centre and the notification, so the delegate may call it later.
    // Until it is called there is no "presented" record and no following tap.
    delegate->willPresent(
        *center, notification, [weak, center, notification, delivery](UNNotificationPresentationOptions options) {
          auto self = weak.lock();
          if (!self) return;
          self->record({"presented", notification.request.content.userInfo, options});
          // The mask is 4 | 16 | 8 = 28. Badge with sound is 3, and 3 & 28 is 0, so no tap
          // follows; banner alone is 16, which does match.
          const auto shown = UNNotificationPresentationOptionAlert | UNNotificationPresentationOptionBanner |
                             UNNotificationPresentationOptionList;
          // Posted rather than called directly, because the completion may run inside willPresent
          // or off the main thread, and receiveTap belongs on main after that call.
          if (delivery == Delivery::foregroundThenTap && (options & shown))
            DispatchQueue::main().async([center, notification] { center->receiveTap(notification); });
        });
  });
}

void UserNotificationsStandIn::deliverRemote(const JSON& payload, bool tapped) {
  auto userInfo = userInfoFromPayload(payload);
  // Checked before the app is touched, so a denied push does not bring it to the front.
  if (authorizationStatus() == UNAuthorizationStatus::denied) return record({"notShown", std::move(userInfo), 0});
  auto app = UIApplication::shared();
  // Tested before applicationState so that a tap during launch goes through deliver() and can be
  // kept for the delegate to come.
  if (!app->hasFinishedLaunching()) {
    if (tapped)
      deliver(std::move(userInfo), Delivery::tap);
    else
      record({"banner", std::move(userInfo), 0});
  } else if (app->applicationState() == UIApplication::State::active) {
    deliver(std::move(userInfo), tapped ? Delivery::foregroundThenTap : Delivery::foreground);
  } else if (tapped) {
    // The lambda borrows the local userInfo and moves from it, so it must run before this function
    // returns, and no more than once.
    app->openFromNotification([&] { deliver(std::move(userInfo), Delivery::tap); });
  } else {
    record({"banner", std::move(userInfo), 0});
  }
}
