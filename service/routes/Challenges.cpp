/*
 * Challenges pass through one table: issuing writes a row, checking reads it back with its digest
 * and padding, and spending deletes by subject alone. Since the form comes from the row, a
 * signature is judged by what was asked and not by what the caller says. The table must exist
 * before any of these calls. The key a check needs can come from the device lookup at the end,
 * while the code format helper works from its rule alone.
 */
#include "service/routes/Challenges.h"

#include "service/CodeLedger.h"
#include "service/Database.h"
#include "service/StandInServer.h"

namespace standin {

void prepareChallengeTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS challenges (purpose TEXT, subject TEXT, challenge TEXT, oid TEXT, pss INTEGER,"
      " PRIMARY KEY (purpose, subject))");
}

JSON issueChallenge(StandIn& standIn, const std::string& purpose, const std::string& subject,
                    const ChallengeForm& form) {
  std::string challenge = base64(randomBytes(32));
  // The primary key is the pair, so "authData" and "assignKeyData" of one subject stay side by
  // side, while a second "authData" overwrites the first and signatures over the old one stop
  // matching.
  standIn.database().execute(
      "INSERT OR REPLACE INTO challenges (purpose, subject, challenge, oid, pss) VALUES (?, ?, ?, ?, ?)",
      {purpose, subject, challenge, form.hashOID, static_cast<int64_t>(form.pss)});
  JSON out{{"hashAlgorithmOID", form.hashOID},
           {"signAlgo", form.pss ? "1.2.840.113549.1.1.10" : "1.2.840.113549.1.1.1"}};
  if (form.pss) out["signAlgoParams"] = "";
  out["challenge"] = challenge;
  return out;
}

bool checkChallenge(StandIn& standIn, const std::string& purpose, const std::string& subject, const PublicKey& key,
                    const std::string& signatureBase64) {
  // A device without a row gives a null key from `registeredKey`, which counts as a failed check
  // here.
  if (!key) return false;
  auto rows = standIn.database().query("SELECT challenge, oid, pss FROM challenges WHERE purpose = ? AND subject = ?",
                                       {purpose, subject});
  if (rows.empty()) return false;
  auto challenge = unbase64(textOf(rows[0][0]).value_or(""));
  auto signature = unbase64(signatureBase64);
  if (!challenge || !signature) return false;
  return verifyChallengeSignature(key, textOf(rows[0][1]).value_or(""), integerOf(rows[0][2]).value_or(0) != 0,
                                  *challenge, *signature);
}

void spendChallenges(StandIn& standIn, const std::string& subject) {
  standIn.database().execute("DELETE FROM challenges WHERE subject = ?", {subject});
}

JSON codeFormatMembers(const CodeRule& rule) {
  std::string separator;
  // Only the first character other than 'X' counts: "XXX-XXX" gives "-" and a true "hasSeparator",
  // "XXXXXX" leaves the text empty and the flag false.
  for (char place : rule.format)
    if (place != 'X') {
      separator = std::string(1, place);
      break;
    }
  return JSON{{"otpFormat", rule.format},
              {"hasSeparator", !separator.empty()},
              {"separatorChar", separator},
              {"nextOtpDelay", static_cast<int64_t>(rule.resendDelay)}};
}

PublicKey registeredKey(StandIn& standIn, const std::string& deviceUUID) {
  auto rows = standIn.database().query("SELECT key FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return nullptr;
  return parsePublicKey(std::string_view(textOf(rows[0][0]).value_or("")));
}

}  // namespace standin
