#pragma once

#include "KORVANE_PELLIX/core/Completion.h"

#include <functional>
#include <memory>
#include <string>

class InboxMessage;
class UIViewController;

// The gates of operations the service refused for their session (3208 to 3210, for many
// operations 3000 too): the reply handler of the screen that sent the request calls its
// operation's gate on the main queue, and the gate re-authenticates the owner by the stored lock
// type. Between the gate and the resumption the operation is only its key and the screen that
// started it, which holds its values.

/// How long after a renewal that a gate started a second refusal of the same operation on the
/// same screen counts as a refusal the renewal cannot cure: the login screen opens instead of
/// another renewal.
inline constexpr double kRenewalRefusedAgainWindow = 120;

/// The gate every named gate below calls. By the stored lock type:
/// - "NOLOCK", at once: with a valid refresh token the session is renewed with `key` as its tag
///   and `retry` runs on the main queue once the new access token is stored (a renewal that fails
///   lets it go; the renewal opens the login or start screen as its codes say); with an expired
///   refresh token, or when `screen` raises `key` again within `kRenewalRefusedAgainWindow` of a
///   renewal this gate made for it, the login screen with `key` and the session-timed-out toast.
///   `retry` holds `screen` strongly until the renewal has answered.
/// - "PIN", "TOUCHID": queued on the main queue, the PIN or biometric lock screen with `key` over
///   `screen`; "IDENTITY": queued, the face lock that renews the session, with `key`. The lock
///   screen resumes the operation by its key and its presenting screen; `retry` is let go.
/// - "NONE", another text or none stored: nothing; the operation is dropped.
/// `unresumed`, when given, is queued on the main queue wherever the operation ends without its
/// retry and without a screen that could resume it: no known lock type, or a "NOLOCK" renewal
/// that resumed nothing and opened no login or start screen.
/// Main thread.
void reauthenticate(const std::string& key, UIViewController& screen, Completion<> retry,
                    std::function<void()> unresumed = {});
/// The "NOLOCK" step of the gate, whatever the lock type: the session renewed under `key` and then
/// `retry`, or the login screen with `key` (an expired refresh token, or `screen` raising `key`
/// again within `kRenewalRefusedAgainWindow` of a renewal made for it). For the operations that
/// renew directly. Main thread.
void renewSessionAtOnce(const std::string& key, UIViewController& screen, Completion<> retry,
                        std::function<void()> unresumed = {});

// One gate per refused operation, called on the screen that started it. A gate whose retry has
// landed takes the values its retry needs; the others take the retry itself, the request sent
// again with the values the screen or the retry holds.

/// "go_home"
void reauthGoHome(UIViewController& self, Completion<> retry);
/// "change_scal_response"
void reauthChangeScalResponse(UIViewController& self, Completion<> retry);
/// "request_send_authorize_signature"
void reauthSendAuthorizeSignatureRequest(UIViewController& self, Completion<> retry);
/// "pushNotification"
void reauthPushNotification(UIViewController& self, Completion<> retry);
/// "request_confirm"
void reauthRequestConfirm(UIViewController& self, Completion<> retry);
/// "request_cancel"
void reauthRequestCancel(UIViewController& self, Completion<> retry);
/// "reset_passphrase_step_1"
void reauthResetPassphraseStep1(UIViewController& self, Completion<> retry);
/// "reset_passphrase_step_2"
void reauthResetPassphraseStep2(UIViewController& self, Completion<> retry);
/// "credentials_info"
void reauthCredentialsInfo(UIViewController& self, Completion<> retry);
/// "parse_509"
void reauthParse509(UIViewController& self, Completion<> retry);
/// "systemsGetSigningProfiles"
void reauthSystemsGetSigningProfiles(UIViewController& self, Completion<> retry);
/// "systemsGetCertificateProfiles"
void reauthSystemsGetCertificateProfiles(UIViewController& self, Completion<> retry);
/// "credentials_upgrade_request"
void reauthCredentialsUpgradeRequest(UIViewController& self, Completion<> retry);
/// "credentials_renew_request"
void reauthCredentialsRenewRequest(UIViewController& self, Completion<> retry);
/// "upgrade_getCA"
void reauthUpgradeGetCA(UIViewController& self, Completion<> retry);
/// "systemsGetSigningProfiles"
void reauthSystemsGetSigningProfilesForRenew(UIViewController& self, Completion<> retry);
/// "credentials_upgrade_init"
void reauthCredentialsUpgradeInit(UIViewController& self, Completion<> retry);
/// "change_password"
void reauthChangePassword(UIViewController& self, Completion<> retry);
/// "systems_getCA"
void reauthSystemsGetCA(UIViewController& self, Completion<> retry);
/// "credentials_sendAC"
void reauthCredentialsSendAC(UIViewController& self, Completion<> retry);
/// "orders_list"
void reauthOrdersList(UIViewController& self, Completion<> retry);
/// "inbox_message_list", retried by `retryInboxMessageList` from `self`.
void reauthInboxMessageList(UIViewController& self, const std::shared_ptr<InboxMessage>& client);
/// "inbox_request_list", retried by `retryInboxRequestList` from `self`.
void reauthInboxRequestList(UIViewController& self, const std::shared_ptr<InboxMessage>& client);
/// "orders_info"
void reauthOrdersInfo(UIViewController& self, Completion<> retry);
/// "change_email_step_1"
void reauthChangeEmailStep1(UIViewController& self, Completion<> retry);
/// "change_email_step_2"
void reauthChangeEmailStep2(UIViewController& self, Completion<> retry);
/// "credentials_activate_request"
void reauthCredentialsActivateRequest(UIViewController& self, Completion<> retry);
/// "credentials_activate_response"
void reauthCredentialsActivateResponse(UIViewController& self, Completion<> retry);
/// `key` is "qrScan", "qrConfirm" or "qrCancel": the lock screen's key and the renewal's tag.
void reauthQrOperation(UIViewController& self, const std::string& key, Completion<> retry);
/// "order_info_payment_provider"
void reauthOrderInfoPaymentProvider(UIViewController& self, Completion<> retry);
/// "activate_sim_request"
void reauthActivateSimRequest(UIViewController& self, Completion<> retry);
/// "activate_sim_init"
void reauthActivateSimInit(UIViewController& self, Completion<> retry);
/// "credentials_list"
void reauthCredentialsList(UIViewController& self, Completion<> retry);
/// "owner_change_pass"
void reauthOwnerChangePass(UIViewController& self, Completion<> retry);
/// "check_access_token"; `unresumed` as `reauthenticate`'s.
void reauthCheckAccessToken(UIViewController& self, Completion<> retry, std::function<void()> unresumed = {});
/// "change_passphrase"
void reauthChangePassphrase(UIViewController& self, Completion<> retry);
/// "send_log"
void reauthSendLog(UIViewController& self, Completion<> retry);
/// "owner_action_list"
void reauthOwnerActionList(UIViewController& self, Completion<> retry);
/// "owner_action_list"
void reauthOwnerActionListAlt(UIViewController& self, Completion<> retry);
