#pragma once

#include "service/Values.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

/// One exchange, as the tests read it. Secrets are redacted: tokens, Basic values, the API key,
/// passwords, codes, PINs and key blobs never appear here.
struct JournalEntry {
  double time = 0;
  std::string profile;
  std::string method;
  std::string path;  // the REST path
  HeaderList headers;
  /// The bytes received, secret values masked in place; a body that is not JSON only as
  /// "<not JSON: N bytes, SHA-256 hex>".
  std::string body;
  bool bodyRedacted = false;  // `body` is not the bytes received
  std::string bodySHA256;
  size_t bodyLength = 0;
  JSON parsedBody;  // redacted
  std::string verdict = "ok";
  int refusal = 0;  // the stand-in's own code for a failed check, 0 when all passed
  std::string fault;
  int status = 0;
  std::string reply;  // redacted
  std::vector<std::string> warnings;
  /// The form of "requestID": whether a blank leads it, and the vendor identifier at its tail.
  bool requestIDLeadingBlank = false;
  std::string requestIDVendor;
};

/// Every exchange the stand-in answered, in order, and the handlers that threw.
class Journal {
 public:
  void record(JournalEntry entry);
  void recordException(std::string what);

  /// The entries of `path` ("*": all).
  std::vector<JournalEntry> requests(const std::string& path = "*") const;
  std::optional<JournalEntry> last(const std::string& path = "*") const;
  /// The entries a check refused or a token state answered.
  std::vector<JournalEntry> authFailures() const;
  std::vector<std::string> handlerExceptions() const;

 private:
  mutable std::mutex mutex_;  // guards entries_ and exceptions_
  std::vector<JournalEntry> entries_;
  std::vector<std::string> exceptions_;
};

// What a journal entry keeps of the bytes: secrets never reach it (nor the state file).

struct JournalText {
  std::string text;
  bool redacted = false;  // `text` is not the bytes
};

/// A JSON body as received, with the secret values masked in place (a sent "\/" stays "\/").
/// A name the masking cannot see (written with escapes) is caught by the parsed form (`parsed`,
/// discarded when the body is not JSON), and the body is then written from it. Anything else
/// is kept only as its length and hash: it may hold anything, a password included.
JournalText journalBody(const std::string& bytes, const JSON& parsed);
/// A reply as sent: masked in place, a page kept as text, a body over 1 MiB only as its size.
std::string journalReply(const std::string& bytes);
/// The values of secret names replaced; true when one was.
bool redact(JSON& value);
/// X-Amz-Security-Token's value (its scheme word kept) and X-Api-key's, redacted.
std::string redactedHeader(const std::string& name, const std::string& value);

}  // namespace standin
