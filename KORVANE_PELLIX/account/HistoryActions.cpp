/*
 * Converts the two action enums to and from the service's text, with one constexpr table per enum.
 * Both directions scan the same table, so one added row serves encoding and decoding alike.
 */
#include "KORVANE_PELLIX/account/HistoryActions.h"

#include <array>
#include <utility>

namespace {

// An enumerator without a row here encodes as empty text. The size must equal the number of rows:
// spare elements would be value-initialised to the first enumerator with empty text, so "" would
// decode as login.
constexpr std::array<std::pair<OwnerAction, std::string_view>, 5> kOwnerActions{{
    {OwnerAction::login, "LOGIN"},
    {OwnerAction::changePassword, "CHANGE_PASSWORD"},
    {OwnerAction::forgotPassword, "FORGOT_PASSWORD"},
    {OwnerAction::changeEmail, "CHANGE_EMAIL"},
    {OwnerAction::all, "ALL"},
}};

constexpr std::array<std::pair<CredentialsAction, std::string_view>, 14> kCredentialsActions{{
    {CredentialsAction::issue, "ISSUE"},
    {CredentialsAction::renew, "RENEW"},
    {CredentialsAction::changeInfo, "CHANGE_INFO"},
    {CredentialsAction::reissue, "REISSUE"},
    {CredentialsAction::revoke, "REVOKE"},
    {CredentialsAction::authorize, "AUTHORIZE"},
    {CredentialsAction::extendTransaction, "EXTEND_TRANSACTION"},
    {CredentialsAction::signHash, "SIGNHASH"},
    {CredentialsAction::signDoc, "SIGNDOC"},
    {CredentialsAction::changePassphrase, "CHANGE_PASSPHRASE"},
    {CredentialsAction::forgotPassphrase, "FORGOT_PASSPHRASE"},
    {CredentialsAction::changeEmail, "CHANGE_EMAIL"},
    {CredentialsAction::changePhone, "CHANGE_PHONE"},
    {CredentialsAction::all, "ALL"},
}};

template <class Table, class Action>
std::string_view rawOf(const Table& table, Action action) {
  for (const auto& [each, raw] : table)
    if (each == action) return raw;
  // Reached for an enumerator the table lacks. The views returned above point at string literals,
  // so they outlive the call.
  return {};
}

// Action comes first because it appears only in the return type and must be named by the caller,
// while Table is deduced.
template <class Action, class Table>
std::optional<Action> fromRaw(const Table& table, std::string_view raw) {
  for (const auto& [each, text] : table)
    if (text == raw) return each;
  return std::nullopt;
}

}  // namespace

std::string_view rawValue(OwnerAction action) { return rawOf(kOwnerActions, action); }
std::optional<OwnerAction> ownerActionFromRaw(std::string_view raw) { return fromRaw<OwnerAction>(kOwnerActions, raw); }
std::string_view rawValue(CredentialsAction action) { return rawOf(kCredentialsActions, action); }
std::optional<CredentialsAction> credentialsActionFromRaw(std::string_view raw) {
  return fromRaw<CredentialsAction>(kCredentialsActions, raw);
}
