/*
 * Issues one-time codes and checks them against a row kept for the recipient and kind. issueCode
 * draws the code, stores its two hashes with its limits, then records the plain text in the outbox
 * through deliver; checkCode later reads that row and either marks it spent or takes a try away.
 * Both hold the database mutex from the first read to the last write, so two calls cannot act on
 * the same remaining count. The code rules live apart in memory under their own mutex, and
 * issueCode does not look them up: the caller passes the rule in.
 */
#include "service/CodeLedger.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/SigV4.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace standin {
namespace {

// Keeps digits in their order and drops the rest, so "12-34-56" gives "123456". The cast matters
// because isdigit is undefined for negative char values.
std::string digitsOf(std::string_view code) {
  std::string out;
  for (char c : code)
    if (std::isdigit(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Recipient and kind are hashed along with the code, so a row's hash matches nothing sent to
// another recipient or for another kind.
std::string codeHash(const std::string& to, const std::string& kind, const std::string& code) {
  return sha256Hex(to + "|" + kind + "|" + code);
}

char randomDigit() {
  for (;;) {
    uint8_t byte = randomBytes(1)[0];
    // A byte has 256 values, so taking all of them modulo 10 would give 0 to 5 26 chances and 6 to
    // 9 only 25. Bytes 250 to 255 are drawn again, which leaves 25 for each digit.
    if (byte < 250) return static_cast<char>('0' + byte % 10);  // no bias towards low digits
  }
}

}  // namespace

CodeLedger::CodeLedger(Database& db, Clock now) : db_(db), now_(std::move(now)) {
  // The primary key on recipient and kind is what lets issueCode's INSERT OR REPLACE overwrite the
  // earlier code instead of adding a second row.
  db_.execute(
      "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY, recipient TEXT, kind TEXT, code TEXT,"
      " format TEXT, issued REAL);"
      "CREATE TABLE IF NOT EXISTS codes (recipient TEXT, kind TEXT, exact TEXT, digits TEXT, issued REAL,"
      " expires REAL, remaining INTEGER, resend REAL, spent INTEGER DEFAULT 0, PRIMARY KEY (recipient, kind));");
}

void CodeLedger::deliver(OutboxItem item) {
  // Zero stands for "not set". issueCode passes its own time, so the outbox row and the codes row
  // carry the same moment.
  if (item.issuedAt == 0) item.issuedAt = now_();
  db_.execute("INSERT INTO outbox (recipient, kind, code, format, issued) VALUES (?, ?, ?, ?, ?)",
              {item.to, item.kind, item.code, item.format, item.issuedAt});
}

std::vector<OutboxItem> CodeLedger::outbox(const std::string& to) const {
  std::vector<OutboxItem> out;
  for (auto& row :
       db_.query("SELECT recipient, kind, code, format, issued FROM outbox WHERE recipient = ? ORDER BY id", {to}))
    out.push_back(OutboxItem{textOf(row[0]).value_or(""), textOf(row[1]).value_or(""), textOf(row[2]).value_or(""),
                             textOf(row[3]).value_or(""), realOf(row[4]).value_or(0)});
  return out;
}

std::optional<std::string> CodeLedger::issueCode(const std::string& to, const std::string& kind, const CodeRule& rule,
                                                 double* wait) {
  std::lock_guard lock(db_.mutex());
  double current = now_();
  auto last = db_.query("SELECT resend FROM codes WHERE recipient = ? AND kind = ?", {to, kind});
  if (!last.empty()) {
    // The column holds the moment from which a new code is allowed. With a code issued at 1000 and
    // a delay of 60, a call at 1020 gets nothing and a wait of 40, while one at 1060 goes through.
    double allowed = realOf(last[0][0]).value_or(0);
    if (allowed > current) {
      if (wait) *wait = allowed - current;
      return std::nullopt;
    }
  }
  std::string code;
  // The format "XX-XX" might give "48-07": two digits, the dash as it stands, two digits.
  for (char place : rule.format) {
    if (place != 'X') {
      code.push_back(place);
      continue;
    }
    code.push_back(randomDigit());
  }
  // Kept hashed: the outbox is where a person reads the code, the table only checks it.
  db_.execute(
      "INSERT OR REPLACE INTO codes (recipient, kind, exact, digits, issued, expires, remaining, resend, spent)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
      {to, kind, codeHash(to, kind, code), codeHash(to, kind, digitsOf(code)), current, current + rule.lifetime,
       static_cast<int64_t>(rule.tries), current + rule.resendDelay});
  deliver(OutboxItem{to, kind, code, rule.format, current});
  if (wait) *wait = 0;
  return code;
}

CodeVerdict CodeLedger::checkCode(const std::string& to, const std::string& kind, const std::string& code,
                                  bool strict) {
  std::lock_guard lock(db_.mutex());
  auto rows = db_.query("SELECT exact, digits, expires, remaining, spent FROM codes WHERE recipient = ? AND kind = ?",
                        {to, kind});
  // A spent code answers the same as one never sent, so a right code cannot be used twice.
  if (rows.empty() || integerOf(rows[0][4]).value_or(0) != 0) return CodeVerdict{CodeCheck::none, 0};
  int remaining = static_cast<int>(integerOf(rows[0][3]).value_or(0));
  if (remaining <= 0) return CodeVerdict{CodeCheck::exhausted, 0};
  // A code is already expired at the exact moment of its expiry. This return comes before the
  // update below, so a late check costs no try.
  if (realOf(rows[0][2]).value_or(0) <= now_()) return CodeVerdict{CodeCheck::expired, remaining};
  // Column 0 is the hash of the code with its separators, column 1 that of its digits alone; the
  // given code must be reduced the same way before hashing.
  std::string expected = textOf(rows[0][strict ? 0 : 1]).value_or("");
  std::string given = codeHash(to, kind, strict ? code : digitsOf(code));
  // A code of other characters than digits and separators is wrong even if its digits match.
  bool onlyDigitsAndSeparators = std::all_of(
      code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c) || std::ispunct(c) || c == ' '; });
  if (onlyDigitsAndSeparators && constantTimeEquals(expected, given)) {
    // Only the spent mark changes, so the resend moment still holds back the next issueCode.
    db_.execute("UPDATE codes SET spent = 1 WHERE recipient = ? AND kind = ?", {to, kind});
    return CodeVerdict{CodeCheck::ok, remaining};
  }
  // With one try left, a wrong code stores 0 and answers exhausted at once, not wrong; later
  // checks stop at the remaining test above.
  db_.execute("UPDATE codes SET remaining = ? WHERE recipient = ? AND kind = ?",
              {static_cast<int64_t>(remaining - 1), to, kind});
  return CodeVerdict{remaining - 1 > 0 ? CodeCheck::wrong : CodeCheck::exhausted, remaining - 1};
}

void CodeLedger::setCodeRule(const std::string& kind, const CodeRule& rule) {
  std::lock_guard lock(codeRulesMutex_);
  codeRules_[kind] = rule;
}

CodeRule CodeLedger::codeRule(const std::string& kind) const {
  std::lock_guard lock(codeRulesMutex_);
  auto found = codeRules_.find(kind);
  return found == codeRules_.end() ? CodeRule{} : found->second;
}

}  // namespace standin
