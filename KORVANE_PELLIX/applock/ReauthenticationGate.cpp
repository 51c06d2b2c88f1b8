#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

void reauthenticate(UIViewController& self, const std::string& key, Completion<> retry) {
  auto type = storedLockType();
  if (!type) return retry.abandon("no known lock type: the gate does nothing");
  switch (*type) {
    case LockType::NOLOCK: {
      auto login = LoginHelper::shared();
      if (login->isRefreshTokenValid())
        return login->reloginWithRefreshToken(weakSelf(&self).lock(), key, std::move(retry));
      retry.abandon("the refresh token has expired: the login screen resumes the operation");
      return goToLogin(self, key);
    }
    case LockType::PIN:
    case LockType::TOUCHID:
      retry.abandon("the lock screen resumes the operation");
      return presentSecurityScreen(
          self, *type == LockType::PIN ? SecurityScreenType::PinSercurity : SecurityScreenType::TouchSercurity, key,
          Completion<bool>("reauthenticate " + key, [](bool) {}));
    case LockType::IDENTITY:
      retry.abandon("the face lock resumes the operation");
      return presentIdentityLock(self, key, /*withToken=*/true);
    case LockType::NONE: return retry.abandon("no lock: the gate does nothing");
  }
}

void reauthInboxMessageList(UIViewController& self, const std::shared_ptr<InboxMessage>& /*client*/) {
  reauthenticate(
      self, OperationKey::inbox_message_list,
      Completion<>("retryInboxMessageList", [screen = weakSelf(&self)] { retryInboxMessageList(screen.lock()); }));
}

void reauthInboxRequestList(UIViewController& self, const std::shared_ptr<InboxMessage>& /*client*/) {
  reauthenticate(
      self, OperationKey::inbox_request_list,
      Completion<>("retryInboxRequestList", [screen = weakSelf(&self)] { retryInboxRequestList(screen.lock()); }));
}
