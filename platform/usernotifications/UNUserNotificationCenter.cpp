#include "platform/usernotifications/UNUserNotificationCenter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::current() {
  return Environment::current().shared<UNUserNotificationCenter>([] {
    auto center = std::make_shared<UNUserNotificationCenter>();
    center->queue_ = DispatchQueue::make("com.apple.usernotifications.answers");
    return center;
  });
}

void UNUserNotificationCenter::setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

UNAuthorizationStatus UNUserNotificationCenter::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options,
                                                    std::function<void(bool, std::optional<NSError>)> completion) {
  auto standIn = UserNotificationsStandIn::shared();
  UserNotificationsStandIn::Record record{"requestAuthorization", {}, options};
  standIn->record(record);
  bool granted;
  {
    std::lock_guard lock(mutex_);
    if (status_ == UNAuthorizationStatus::notDetermined) {
      std::lock_guard standInLock(standIn->mutex_);
      status_ = standIn->granted_ ? UNAuthorizationStatus::authorized : UNAuthorizationStatus::denied;
    }
    granted = status_ == UNAuthorizationStatus::authorized;
  }
  queue_->async([completion = std::move(completion), granted] { completion(granted, std::nullopt); });
}

void registerForRemoteNotifications(std::weak_ptr<RemoteNotificationsDelegate> delegate) {
  auto standIn = UserNotificationsStandIn::shared();
  standIn->record({"register", {}, 0});
  std::optional<Data> token;
  {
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
  return Environment::current().shared<UserNotificationsStandIn>(
      [] { return std::make_shared<UserNotificationsStandIn>(); });
}

void UserNotificationsStandIn::setAuthorizationAnswer(bool granted) {
  std::lock_guard lock(mutex_);
  granted_ = granted;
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
    identifier = "push-" + std::to_string(nextIdentifier_++);
  }
  std::weak_ptr<UserNotificationsStandIn> weak = shared();
  DispatchQueue::main().async([weak, userInfo, delivery, identifier] {
    auto self = weak.lock();
    if (!self) return;
    auto center = UNUserNotificationCenter::current();
    UNNotification notification{{identifier, {"", "", userInfo}}, Date(Environment::current().clock().now())};
    auto tap = [weak, center, notification] {
      auto self = weak.lock();
      auto delegate = center->delegate();
      if (!self || !delegate) return;
      self->record({"didReceive", notification.request.content.userInfo, 0});
      delegate->didReceive(*center, UNNotificationResponse{notification}, [] {});
    };
    if (delivery == Delivery::tap) return tap();
    auto delegate = center->delegate();
    if (!delegate) return;
    self->record({"willPresent", userInfo, 0});
    delegate->willPresent(
        *center, notification, [weak, notification, delivery, tap](UNNotificationPresentationOptions options) {
          auto self = weak.lock();
          if (!self) return;
          self->record({"presented", notification.request.content.userInfo, options});
          const auto shown = UNNotificationPresentationOptionAlert | UNNotificationPresentationOptionBanner |
                             UNNotificationPresentationOptionList;
          if (delivery == Delivery::foregroundThenTap && (options & shown)) DispatchQueue::main().async(tap);
        });
  });
}
