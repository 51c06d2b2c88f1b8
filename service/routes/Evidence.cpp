/*
 * Tests the evidence token in order, presence, signature, expiry, then subject, and returns at the
 * first failure with one shared code and a message of its own. The caller's `claims` is written
 * only after all of them pass, so a refusal leaves it untouched.
 */
#include "service/routes/Evidence.h"

#include "service/Config.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"

namespace standin {

std::optional<Reply> evidenceRefusal(StandIn& standIn, const JSON& body, JSON* claims) {
  using approvalCode::wrongEvidence;
  const std::string token = stringOr(body, "identityEvidence");
  if (token.empty()) return failure(wrongEvidence, "The request needs the face check's evidence");
  const std::string& key = standIn.config().evidencePublicKeyPEM;
  // No configured key, a failed verification and a payload that is not JSON all end as a
  // non-object, so the one test below refuses them.
  auto payload = key.empty() ? std::nullopt : verifyES256Token(token, key);
  auto read = payload ? JSON::parse(*payload, nullptr, /*allow_exceptions=*/false) : JSON();
  if (!read.is_object()) return failure(wrongEvidence, "The face check's evidence does not verify");
  // A missing "exp" reads as 0 and so counts as expired; a token whose "exp" equals the current
  // whole second is refused too.
  if (integerOr(read, "exp", 0) <= static_cast<int64_t>(standIn.now()))
    return failure(wrongEvidence, "The face check's evidence has expired");
  if (stringOr(read, "sub").empty()) return failure(wrongEvidence, "The face check's evidence names nobody");
  if (claims) *claims = std::move(read);
  return std::nullopt;
}

}  // namespace standin
