#pragma once

#include "service/Values.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class Database;

struct OutboxItem {
  std::string to;
  std::string kind;
  std::string code;
  std::string format;
  double issuedAt = 0;
};

/// How a code that a person receives out of band looks and lives. In `format` each 'X' is a
/// digit and anything else a separator sent as it stands ("XX-XX-XX"); `lifetime` and `tries`
/// bound its use, `resendDelay` keeps another of its kind from being sent too soon.
struct CodeRule {
  std::string format = "XXXXXX";
  double lifetime = 300;
  int tries = 5;
  double resendDelay = 0;
};

enum class CodeCheck { ok, wrong, expired, exhausted, none };
struct CodeVerdict {
  CodeCheck result = CodeCheck::none;
  int remaining = 0;  // tries left after this one
};

/// The codes a person receives out of band, and the outbox they read them from. Codes are kept
/// hashed in their table; the outbox keeps them as they are, as the channel a person reads.
class CodeLedger {
 public:
  /// Makes the ledger's tables when they are not there yet.
  CodeLedger(Database& db, Clock now);
  CodeLedger(const CodeLedger&) = delete;
  CodeLedger& operator=(const CodeLedger&) = delete;

  void deliver(OutboxItem item);
  std::vector<OutboxItem> outbox(const std::string& to) const;
  /// A fresh code of `kind` for `to`, delivered to the outbox in `rule.format`; it replaces the
  /// one before. Nothing while the resend delay of the last one runs (`*wait`: seconds left).
  std::optional<std::string> issueCode(const std::string& to, const std::string& kind, const CodeRule& rule,
                                       double* wait = nullptr);
  /// Checks `code` against the latest of `kind` sent to `to`, on the stand-in's clock. The
  /// separators of the format are ignored unless `strict`. A right code is spent; a wrong one
  /// costs a try, and none is accepted once the tries are gone.
  CodeVerdict checkCode(const std::string& to, const std::string& kind, const std::string& code, bool strict = false);
  /// The rule the paths issue `kind`'s codes by from now on (how they look, live and resend), as
  /// a test or an area's defaults set it; `CodeRule{}` for a kind never set.
  void setCodeRule(const std::string& kind, const CodeRule& rule);
  CodeRule codeRule(const std::string& kind) const;

 private:
  Database& db_;
  Clock now_;
  mutable std::mutex codeRulesMutex_;  // guards codeRules_
  std::map<std::string, CodeRule> codeRules_;
};

}  // namespace standin
