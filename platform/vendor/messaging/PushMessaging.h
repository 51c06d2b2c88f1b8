#pragma once

#include "platform/foundation/Data.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class PushMessaging;

class PushMessagingDelegate {
 public:
  virtual ~PushMessagingDelegate() = default;
  /// A new or refreshed registration token; none when the client lost it. On main.
  virtual void didReceiveRegistrationToken(PushMessaging& messaging, std::optional<std::string> token) = 0;
};

/// The push-messaging client: configured once at launch, it turns the platform's device token into
/// a registration token the service sends pushes to. The token the push service would issue is
/// scripted by tests (`scriptToken`, `refreshToken`).
///
/// The registration is the push service's and the client caches it, so it lasts across
/// `Environment::restartProcess()`: the next process configures again and hears the same token,
/// without a new one being issued. The configuration, the device token and the delegate are the
/// process's and go.
class PushMessaging : public std::enable_shared_from_this<PushMessaging> {
 public:
  static std::shared_ptr<PushMessaging> messaging();

  /// The core configuration call. A second call is ignored (logged).
  static void configure();
  bool isConfigured() const;

  /// Held weakly. Set after configure and a token is known: the delegate hears it at once (on main).
  void setDelegate(std::weak_ptr<PushMessagingDelegate> delegate);
  /// The platform's device token; once configured, it brings the registration token.
  void setAPNSToken(Data token);

  /// The current registration token, or none before registration or before this process
  /// configured the client.
  std::optional<std::string> fcmToken() const;
  /// The registration the push service holds for this install, whether or not this process has
  /// configured the client yet: where the push service delivers.
  std::optional<std::string> registeredToken() const;

  // Test hooks.
  /// The token the service will issue at registration (default: one made from the device token).
  void scriptToken(std::optional<std::string> token);
  /// The service rotates the token: the delegate hears the new one on main.
  void refreshToken(std::optional<std::string> token);
  /// Calls made, in order: "configure", "setDelegate", "setAPNSToken", "token".
  std::vector<std::string> calls() const;

  /// Called by the Environment at a restart.
  void processRestarted();

 private:
  void issueIfReady();
  void tellDelegate();

  mutable std::mutex mutex_;  // guards everything below
  bool configured_ = false;
  std::optional<Data> apnsToken_;
  std::optional<std::string> token_;
  std::optional<std::optional<std::string>> scripted_;
  std::weak_ptr<PushMessagingDelegate> delegate_;
  bool toldThisProcess_ = false;  // the delegate heard the token since this process configured
  std::vector<std::string> calls_;
};
