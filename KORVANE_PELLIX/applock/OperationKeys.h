#pragma once

// The keys under which an operation waits while the owner re-authenticates or signs it off. They
// travel as a lock or sign-off screen's `typeSercurity`, a renewal's tag and the login screen's
// `loginFrom`, and are compared exactly: one character apart is another operation
// ("GenerateAcccessToken" keeps its three c's, "change_scal" is not "change_scal_request").
namespace OperationKey {

// Re-authentication: parked by a gate, by a check of the lock type, or as a renewal's tag.
inline constexpr char go_home[] = "go_home";
inline constexpr char GenerateAcccessToken[] = "GenerateAcccessToken";
inline constexpr char Home_GenerateAcccessToken[] = "Home_GenerateAcccessToken";
inline constexpr char check_access_token[] = "check_access_token";
inline constexpr char pushNotification[] = "pushNotification";
inline constexpr char request_confirm[] = "request_confirm";
inline constexpr char request_cancel[] = "request_cancel";
inline constexpr char request_send_authorize_signature[] = "request_send_authorize_signature";
inline constexpr char inbox_message_list[] = "inbox_message_list";
inline constexpr char inbox_request_list[] = "inbox_request_list";
inline constexpr char qrScan[] = "qrScan";
inline constexpr char qrConfirm[] = "qrConfirm";  // also a sign-off purpose
inline constexpr char qrCancel[] = "qrCancel";
inline constexpr char credentials_info[] = "credentials_info";
inline constexpr char credentials_list[] = "credentials_list";
inline constexpr char parse_509[] = "parse_509";
inline constexpr char credentials_activate_request[] = "credentials_activate_request";
inline constexpr char credentials_activate_response[] = "credentials_activate_response";
inline constexpr char credentials_approve[] = "credentials_approve";  // also a sign-off purpose
inline constexpr char systems_getCA[] = "systems_getCA";
inline constexpr char credentials_sendAC[] = "credentials_sendAC";
inline constexpr char change_scal_request[] = "change_scal_request";
inline constexpr char change_scal_response[] = "change_scal_response";
inline constexpr char change_passphrase[] = "change_passphrase";
inline constexpr char reset_passphrase_step_1[] = "reset_passphrase_step_1";
inline constexpr char reset_passphrase_step_2[] = "reset_passphrase_step_2";
inline constexpr char credentials_upgrade_init[] = "credentials_upgrade_init";
inline constexpr char systemsGetSigningProfiles[] = "systemsGetSigningProfiles";
inline constexpr char systemsGetCertificateProfiles[] = "systemsGetCertificateProfiles";
inline constexpr char upgrade_getCA[] = "upgrade_getCA";
inline constexpr char credentials_upgrade_request[] = "credentials_upgrade_request";
inline constexpr char credentials_upgrade_response[] = "credentials_upgrade_response";  // also a sign-off purpose
inline constexpr char cre_upgrade_sendAuthorizeSignature[] = "cre_upgrade_sendAuthorizeSignature";
inline constexpr char credentials_renew_request[] = "credentials_renew_request";
inline constexpr char orders_list[] = "orders_list";
inline constexpr char orders_info[] = "orders_info";
inline constexpr char order_info_payment_provider[] = "order_info_payment_provider";
inline constexpr char order_info_check_out_payment[] = "order_info_check_out_payment";
inline constexpr char activate_sim_init[] = "activate_sim_init";
inline constexpr char activate_sim_request[] = "activate_sim_request";
inline constexpr char activate_sim_response[] = "activate_sim_response";
inline constexpr char sim_reload_request[] = "sim_reload_request";
inline constexpr char sim_reload_response[] = "sim_reload_response";
inline constexpr char change_password[] = "change_password";
inline constexpr char owner_change_pass[] = "owner_change_pass";
inline constexpr char change_email_step_1[] = "change_email_step_1";
inline constexpr char change_email_step_2[] = "change_email_step_2";
inline constexpr char owner_action_list[] = "owner_action_list";
inline constexpr char send_log[] = "send_log";

// Sign-off purposes: what a sign-off screen runs once the owner confirmed.
inline constexpr char certificate_confirm[] = "certificate_confirm";
inline constexpr char inbox[] = "inbox";
inline constexpr char setting[] = "setting";
inline constexpr char reload_response[] = "reload_response";
inline constexpr char bind_response[] = "bind_response";
inline constexpr char change_scal[] = "change_scal";
inline constexpr char notifi_confirm[] = "notifi_confirm";
inline constexpr char change_pin[] = "change_pin";
inline constexpr char setupUnlock[] = "setupUnlock";

}  // namespace OperationKey
