#pragma once

#include <optional>
#include <string_view>

// The actions of the activity history, as the service names them. Conversions are exact and
// case-sensitive; a text that is no raw value gives no case. "CHANGE_EMAIL" is a raw value of
// both: the kind of history asked for says which applies.

enum class OwnerAction { login, changePassword, forgotPassword, changeEmail, all };

enum class CredentialsAction {
  issue,
  renew,
  changeInfo,
  reissue,
  revoke,
  authorize,
  extendTransaction,
  signHash,
  signDoc,
  changePassphrase,
  forgotPassphrase,
  changeEmail,
  changePhone,
  all,
};

std::string_view rawValue(OwnerAction action);
std::optional<OwnerAction> ownerActionFromRaw(std::string_view raw);
std::string_view rawValue(CredentialsAction action);
std::optional<CredentialsAction> credentialsActionFromRaw(std::string_view raw);
