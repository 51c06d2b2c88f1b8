#pragma once

#include <span>
#include <string>
#include <string_view>

// Standard library only: the service stand-in's journal builds this file too, so that both keep
// secrets by one rule.

/// Whether a member, header, field or parameter called `name` holds a secret. The name is split
/// into words at case changes, digits, "_" and "-" ("confirmPassword", "user_password",
/// "otp_code", "X-Amz-Security-Token"); it is secret when a word is password, passphrase, pin,
/// otp, token, secret, cookie or authorization (or their plural), when it contains password, passphrase
/// or secret in one word, or when it is one of the secret names that no such word marks
/// (authorizeCode, activationCode, recoveryCode, passcode, apiKey, privateKey, kak ...).
/// "currencyCode", "responseCode", "kakPublicKey" and "typing" are not.
[[nodiscard]] bool isSecretName(std::string_view name);

/// `text` with every secret it carries replaced by "<redacted>", everything else as it stands:
/// - the value after a secret name (`isSecretName`, also written as two words: "recovery code")
///   and ":" or "=", also on the next line: a string's content (quotes kept), a whole object or
///   array, a number or literal, in JSON (also escaped inside a JSON string), in `name = value;`
///   listings, headers (a Cookie header's whole list) and query strings, a passphrase's every
///   word; a JSON value that is not a string becomes the string "<redacted>", so JSON stays JSON;
/// - the same in URL-encoded forms and JSON ("password%3D...", "%22pin%22%3A%22...");
/// - the value after a secret name and " is " when it looks like one ("the recovery code is
///   1234-5678", not "the token is valid");
/// - four digits or more after the word PIN and a blank ("PIN 1234", "PIN (9753)");
/// - the body of a PEM private-key block;
/// - the token after "Bearer" or "Basic" and a blank (space or tab); in another case ("bearer",
///   "BASIC") only a token that looks like one (a digit, "+", "/", "=", mixed case or 16
///   characters), so prose such as "a bearer of news" stays;
/// - a whole AWS4-HMAC-SHA256 authorisation;
/// - each of `literals` (the configured keys, four characters or more) wherever it appears.
/// Linear in the text's length, whatever it holds.
[[nodiscard]] std::string redactSecrets(std::string_view text, std::span<const std::string_view> literals = {});
