/*
 * Keeps one push registration behind a mutex and tells a delegate about it on the main queue.
 * configure() and setAPNSToken() may come in either order: both end in issueIfReady(), which
 * issues a token once both have happened, or tells the one already held. tellDelegate() is called
 * with the mutex released, and its queued block takes the mutex itself.
 */
#include "platform/vendor/messaging/PushMessaging.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

#include <cstdio>

std::shared_ptr<PushMessaging> PushMessaging::messaging() {
  return Environment::current().deviceShared<PushMessaging>([] { return std::make_shared<PushMessaging>(); });
}

void PushMessaging::configure() {
  auto self = messaging();
  {
    std::lock_guard lock(self->mutex_);
    self->calls_.push_back("configure");
    if (self->configured_) {
      std::fprintf(stderr, "PushMessaging: already configured, ignored\n");
      return;
    }
    // The block ends here to release mutex_: issueIfReady() locks it again, and a std::mutex
    // locked twice by one thread deadlocks.
    self->configured_ = true;
  }
  self->issueIfReady();
}

bool PushMessaging::isConfigured() const {
  std::lock_guard lock(mutex_);
  return configured_;
}

void PushMessaging::setDelegate(std::weak_ptr<PushMessagingDelegate> delegate) {
  bool known;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("setDelegate");
    delegate_ = std::move(delegate);
    // With no token yet there is nothing to tell; the delegate then hears from issueIfReady()
    // later.
    known = configured_ && token_.has_value();
  }
  if (known) tellDelegate();
}

void PushMessaging::setAPNSToken(Data token) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("setAPNSToken");
    apnsToken_ = std::move(token);
  }
  issueIfReady();
}

std::optional<std::string> PushMessaging::fcmToken() const {
  std::lock_guard lock(mutex_);
  if (!configured_) return std::nullopt;
  return token_;
}

std::optional<std::string> PushMessaging::registeredToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void PushMessaging::scriptToken(std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  scripted_ = std::move(token);
}

void PushMessaging::refreshToken(std::optional<std::string> token) {
  {
    std::lock_guard lock(mutex_);
    // An empty token drops the registration, so the next setAPNSToken() on a configured client
    // issues a new one.
    token_ = std::move(token);
  }
  tellDelegate();
}

std::vector<std::string> PushMessaging::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void PushMessaging::processRestarted() {
  std::weak_ptr<PushMessagingDelegate> delegate;  // let go outside the lock
  std::lock_guard lock(mutex_);
  // token_, scripted_ and calls_ stay, so the next configure() finds the registration and tells it
  // without waiting for a device token.
  configured_ = false;
  apnsToken_.reset();
  delegate = std::move(delegate_);
  delegate_.reset();
  toldThisProcess_ = false;
}

void PushMessaging::issueIfReady() {
  {
    std::lock_guard lock(mutex_);
    if (!configured_) return;
    if (token_) {
      // A registration kept from an earlier process is told once, never issued again.
      if (toldThisProcess_) return;
    } else {
      if (!apnsToken_) return;
      // Two levels of optional: the outer one empty means nothing was scripted, the inner one
      // empty means the script refuses a token.
      if (scripted_) {
        token_ = *scripted_;
        // Leaves before toldThisProcess_ is set, so the delegate hears nothing and a later
        // setAPNSToken() tries again.
        if (!token_) return;  // the service refused a token
      } else {
        token_ = "pm:" + hexString(*apnsToken_);
      }
      calls_.push_back("token");
    }
    toldThisProcess_ = true;
  }
  tellDelegate();
}

void PushMessaging::tellDelegate() {
  std::weak_ptr<PushMessaging> weak = weak_from_this();
  DispatchQueue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<PushMessagingDelegate> delegate;
    std::optional<std::string> token;
    {
      // Token and delegate are read when the block runs, so two refreshes queued together both
      // report the newer token. The call itself is made after the lock ends, which lets the
      // delegate call back into this object.
      std::lock_guard lock(self->mutex_);
      delegate = self->delegate_.lock();
      token = self->token_;
    }
    if (delegate) delegate->didReceiveRegistrationToken(*self, token);
  });
}
