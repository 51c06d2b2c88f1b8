/*
 * Keeps exchanges and handler exceptions in memory, in the order they are recorded, behind one
 * mutex, and hands out copies so that readers hold no reference into the lists. The free functions
 * mask text, JSON and header values for an entry. Recording masks nothing itself, so the caller
 * must run them before it hands an entry over.
 */
#include "service/Journal.h"

#include "service/SigV4.h"

#include "KORVANE_PELLIX/core/LogRedaction.h"

#include <utility>

namespace standin {
namespace {

// Whether a secret name still holds a value (not null, empty or masked).
bool holdsSecret(const JSON& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const JSON& member = it.value();
      // An object or array under a secret name equals neither string, so it counts as a held
      // secret without a look inside.
      if (isSecretName(it.key()) && !member.is_null() && member != "<redacted>" && member != "") return true;
      if (holdsSecret(member)) return true;
    }
  } else if (value.is_array()) {
    for (const auto& item : value)
      if (holdsSecret(item)) return true;
  }
  return false;
}

}  // namespace

void Journal::record(JournalEntry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void Journal::recordException(std::string what) {
  std::lock_guard lock(mutex_);
  exceptions_.push_back(std::move(what));
}

std::vector<JournalEntry> Journal::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<JournalEntry> out;
  for (auto& entry : entries_)
    if (path == "*" || entry.path == path) out.push_back(entry);
  return out;
}

std::optional<JournalEntry> Journal::last(const std::string& path) const {
  // requests() takes the mutex, which is not recursive: locking it here as well would deadlock.
  auto all = requests(path);
  if (all.empty()) return std::nullopt;
  return all.back();
}

std::vector<JournalEntry> Journal::authFailures() const {
  std::lock_guard lock(mutex_);
  std::vector<JournalEntry> out;
  for (auto& entry : entries_)
    if (entry.refusal != 0 || entry.verdict.rfind("token state", 0) == 0) out.push_back(entry);
  return out;
}

std::vector<std::string> Journal::handlerExceptions() const {
  std::lock_guard lock(mutex_);
  return exceptions_;
}

bool redact(JSON& value) {
  bool changed = false;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isSecretName(it.key()) && !it.value().is_null()) {
        // A value already masked reports no change, so a second pass over the same JSON returns
        // false.
        changed |= it.value() != "<redacted>";
        it.value() = "<redacted>";
      } else {
        changed |= redact(it.value());
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) changed |= redact(item);
  }
  return changed;
}

JournalText journalBody(const std::string& bytes, const JSON& parsed) {
  if (bytes.empty()) return {};
  if (parsed.is_discarded())
    return {"<not JSON: " + std::to_string(bytes.size()) + " bytes, SHA-256 " + sha256Hex(bytes) + ">", true};
  JournalText out{redactSecrets(bytes), false};
  JSON masked = JSON::parse(out.text, nullptr, /*allow_exceptions=*/false);
  // Masking that broke the JSON or missed a name falls back to the parsed copy. dump() writes its
  // own spacing, so the text can then differ from the bytes in layout too.
  if (masked.is_discarded() || holdsSecret(masked)) {
    JSON copy = parsed;
    redact(copy);
    out.text = copy.dump();
  }
  out.redacted = out.text != bytes;
  return out;
}

std::string journalReply(const std::string& bytes) {
  // A body of exactly 1,048,576 bytes is still parsed and masked; one byte more leaves only the
  // size.
  if (bytes.size() > (1u << 20))
    return "<" + std::to_string(bytes.size()) + " bytes>";  // only injected bodies are this big
  JSON reply = JSON::parse(bytes, nullptr, /*allow_exceptions=*/false);
  // The stand-in's own replies and injected bodies: masked in place, a page kept as text.
  return reply.is_discarded() ? redactSecrets(bytes.substr(0, 4096)) : journalBody(bytes, reply).text;
}

std::string redactedHeader(const std::string& name, const std::string& value) {
  std::string key = lower(name);
  if (key == "x-amz-security-token") {
    // "Bearer abc" becomes "Bearer <redacted>". Without a blank nothing marks a scheme word, so
    // the whole value is replaced.
    auto blank = value.find(' ');
    return (blank == std::string::npos ? std::string() : value.substr(0, blank + 1)) + "<redacted>";
  }
  if (key == "x-api-key") return "<redacted>";
  return value;
}

}  // namespace standin
