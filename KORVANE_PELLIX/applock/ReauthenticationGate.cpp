/*
 * Chooses, by the stored lock type, how an operation gets a renewed session and how it then goes
 * on. With no lock the session is renewed at once and the caller's retry runs afterwards. With a
 * PIN, touch or face lock the retry is abandoned, and the lock screen is given the operation's key
 * to resume by. Without a known lock type the operation is dropped. The functions at the end tie
 * operations to their keys and all go through reauthenticate. The direct path also notes the time
 * of each renewal on the screen's view, so that a quick second refusal leads to the login screen
 * and not to another renewal.
 */
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"

#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/AssociatedKey.h"
#include "platform/uikit/UIViewController.h"

#include <map>

namespace {

/// When each operation of a screen was last renewed by its gate, on the uptime clock (a change
/// of the device's time moves nothing). Kept on the screen's view, so it goes with the screen.
const AssociatedKey<std::map<std::string, TimeInterval>> renewedAtKey{"reauthenticate.renewedAt"};

TimeInterval uptime() { return ProcessInfo::processInfo().systemUptime(); }

// The map read here is a copy, so it has to be set on the view again for the new time to count. A
// later renewal for the same key overwrites the earlier time, so one entry per key is enough.
void noteRenewal(UIViewController& screen, const std::string& key) {
  auto& view = *screen.view();
  auto renewed = renewedAtKey.value(view);
  renewed[key] = uptime();
  renewedAtKey.set(view, std::move(renewed));
}

/// The service refused the operation again right after a renewal made for it: renewing once
/// more would only repeat the refusal, without end.
bool refusedRightAfterRenewal(UIViewController& screen, const std::string& key) {
  auto renewed = renewedAtKey.value(*screen.view());
  auto at = renewed.find(key);
  // A key with no entry was not yet renewed on this screen and may go on. Times are kept by key,
  // so a refusal of one operation does not stop another on the same screen from renewing.
  return at != renewed.end() && uptime() - at->second < kRenewalRefusedAgainWindow;
}

}  // namespace

// Two checks come before the renewal, and both lead to the login screen with the key: a refusal
// soon after the last renewal, and a refresh token that is no longer valid. In both cases the
// retry is abandoned first, because the operation now goes on through the login and not through
// this callback.
void renewSessionAtOnce(const std::string& key, UIViewController& screen, Completion<> retry,
                        std::function<void()> unresumed) {
  if (refusedRightAfterRenewal(screen, key)) {
    log("KORVANE_PELLIX/Reauthentication " + key + " was refused again right after its renewal", LogLevel::error);
    retry.abandon("refused again after a renewal: the owner logs in");
    return goToLogin(screen, key);
  }
  auto login = LoginHelper::shared();
  if (!login->isRefreshTokenValid()) {
    retry.abandon("the refresh token has expired: the owner logs in");
    return goToLogin(screen, key);
  }
  // The one strong hold on the screen: it keeps the operation's values until the renewal answered.
  std::shared_ptr<UIViewController> held = weakSelf(&screen).lock();
  login->reloginWithRefreshToken(held, key,
                                 relay<>("reauthenticate " + key, std::move(retry),
                                         [held, key](Completion<>& retry) {
                                           // The time is noted before the retry starts, so that a
                                           // new refusal finds it in refusedRightAfterRenewal.
                                           // Noted afterwards, a fast refusal could come before
                                           // the entry and set off another renewal. The captured
                                           // pointer keeps the screen, and with it the view that
                                           // stores the time, alive until then.
                                           noteRenewal(*held, key);
                                           retry();
                                         }),
                                 std::move(unresumed));
}

// Each path deals with the retry once: it is either handed on to renewSessionAtOnce or abandoned
// with a reason. It is not kept for the lock screens, which get the key instead, so a key they can
// resume by matters as much as the retry itself.
void reauthenticate(const std::string& key, UIViewController& screen, Completion<> retry,
                    std::function<void()> unresumed) {
  auto lock = storedLockType();
  if (!lock || *lock == LockType::NONE) {
    retry.abandon("no known lock type: the operation is dropped");
    // Queued, not called directly, so the caller is not entered again from inside its own call.
    // The callback is optional, hence the test.
    if (unresumed) onMain(std::move(unresumed))();
    return;
  }
  switch (*lock) {
    case LockType::NOLOCK: return renewSessionAtOnce(key, screen, std::move(retry), std::move(unresumed));
    case LockType::PIN:
    case LockType::TOUCHID: {
      // PIN and touch differ only in which screen is presented; the rest of the path is the same.
      auto type = *lock == LockType::PIN ? SecurityScreenType::PinSercurity : SecurityScreenType::TouchSercurity;
      retry.abandon("the lock screen resumes the operation by its key");
      // The queued call has its own copies of the type and the key, as this function has returned
      // by the time it runs. The empty completion is passed because nothing here waits for the
      // lock screen's result.
      onMain(weakSelf(&screen),
             [type, key](UIViewController& shown) { presentSecurityScreen(shown, type, key, Completion<bool>()); })();
      return;
    }
    case LockType::IDENTITY:
      retry.abandon("the face lock resumes the operation by its key");
      // The face lock has an opener of its own and needs no screen type, only the key.
      onMain(weakSelf(&screen), [key](UIViewController& shown) { lockAndVerifyLocally(shown, key); })();
      return;
    // Not reached, since NONE already left through the check above the switch.
    case LockType::NONE: return;
  }
}

// This function and those after it tie an operation to its key. The key does more than name it: a
// lock screen resumes by it and renewal times are filed under it, so a wrong key would resume
// another operation or mix up their refusals.
void reauthGoHome(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::go_home, self, std::move(retry));
}
void reauthChangeScalResponse(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::change_scal_response, self, std::move(retry));
}
void reauthSendAuthorizeSignatureRequest(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::request_send_authorize_signature, self, std::move(retry));
}
void reauthPushNotification(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::pushNotification, self, std::move(retry));
}
void reauthRequestConfirm(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::request_confirm, self, std::move(retry));
}
void reauthRequestCancel(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::request_cancel, self, std::move(retry));
}
void reauthResetPassphraseStep1(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::reset_passphrase_step_1, self, std::move(retry));
}
void reauthResetPassphraseStep2(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::reset_passphrase_step_2, self, std::move(retry));
}
void reauthCredentialsInfo(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_info, self, std::move(retry));
}
void reauthParse509(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::parse_509, self, std::move(retry));
}
void reauthSystemsGetSigningProfiles(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::systemsGetSigningProfiles, self, std::move(retry));
}
void reauthSystemsGetCertificateProfiles(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::systemsGetCertificateProfiles, self, std::move(retry));
}
void reauthCredentialsUpgradeRequest(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_upgrade_request, self, std::move(retry));
}
void reauthCredentialsRenewRequest(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_renew_request, self, std::move(retry));
}
void reauthUpgradeGetCA(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::upgrade_getCA, self, std::move(retry));
}
// Uses the same key as reauthSystemsGetSigningProfiles. Without a lock the caller's own retry
// still tells the two apart; a lock screen is given the key alone. If both run on one screen, they
// also share one renewal time.
void reauthSystemsGetSigningProfilesForRenew(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::systemsGetSigningProfiles, self, std::move(retry));
}
void reauthCredentialsUpgradeInit(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_upgrade_init, self, std::move(retry));
}
void reauthChangePassword(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::change_password, self, std::move(retry));
}
void reauthSystemsGetCA(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::systems_getCA, self, std::move(retry));
}
void reauthCredentialsSendAC(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_sendAC, self, std::move(retry));
}
void reauthOrdersList(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::orders_list, self, std::move(retry));
}
void reauthOrdersInfo(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::orders_info, self, std::move(retry));
}
void reauthChangeEmailStep1(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::change_email_step_1, self, std::move(retry));
}
void reauthChangeEmailStep2(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::change_email_step_2, self, std::move(retry));
}
void reauthCredentialsActivateRequest(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_activate_request, self, std::move(retry));
}
void reauthCredentialsActivateResponse(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_activate_response, self, std::move(retry));
}
void reauthOrderInfoPaymentProvider(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::order_info_payment_provider, self, std::move(retry));
}
void reauthActivateSimRequest(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::activate_sim_request, self, std::move(retry));
}
void reauthActivateSimInit(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::activate_sim_init, self, std::move(retry));
}
void reauthCredentialsList(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::credentials_list, self, std::move(retry));
}
void reauthOwnerChangePass(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::owner_change_pass, self, std::move(retry));
}
// Also takes a callback for the case that the operation is not resumed. It is queued when the lock
// type is unknown and passed along with the renewal when there is no lock.
void reauthCheckAccessToken(UIViewController& self, Completion<> retry, std::function<void()> unresumed) {
  reauthenticate(OperationKey::check_access_token, self, std::move(retry), std::move(unresumed));
}
void reauthChangePassphrase(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::change_passphrase, self, std::move(retry));
}
void reauthSendLog(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::send_log, self, std::move(retry));
}
void reauthOwnerActionList(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::owner_action_list, self, std::move(retry));
}
// Has the same key and the same path as reauthOwnerActionList; only the retry given by the caller
// can differ.
void reauthOwnerActionListAlt(UIViewController& self, Completion<> retry) {
  reauthenticate(OperationKey::owner_action_list, self, std::move(retry));
}

// The key comes from the caller, so one function serves several operations. It must be the key of
// the operation that the retry repeats, because a lock screen sees only the key.
void reauthQrOperation(UIViewController& self, const std::string& key, Completion<> retry) {
  reauthenticate(key, self, std::move(retry));
}

// Builds the retry itself from the screen and leaves the message object unused. The retry holds
// the screen weakly, so it does not keep it alive; if the screen has gone, lock gives null and
// retryInboxMessageList receives that.
void reauthInboxMessageList(UIViewController& self, const std::shared_ptr<InboxMessage>& /*client*/) {
  reauthenticate(
      OperationKey::inbox_message_list, self,
      Completion<>("retryInboxMessageList", [screen = weakSelf(&self)] { retryInboxMessageList(screen.lock()); }));
}

// Built like the message list above but under its own key, so a recent renewal for one list does
// not send a refusal of the other to the login screen.
void reauthInboxRequestList(UIViewController& self, const std::shared_ptr<InboxMessage>& /*client*/) {
  reauthenticate(
      OperationKey::inbox_request_list, self,
      Completion<>("retryInboxRequestList", [screen = weakSelf(&self)] { retryInboxRequestList(screen.lock()); }));
}
