#pragma once

#include "service/DeviceCrypto.h"
#include "service/Values.h"

#include <string>

namespace standin {

class StandIn;
struct CodeRule;

// The challenges a device answers with its key, each kept with what it answers (a request's
// reply, a credential's approval input, an authorize-key answer, an activation token ...), and
// how the areas announce the codes a person receives. The device-wide
// `makeChallenge` keeps one pending challenge per device; a request carries two at once and a
// device being activated has no row yet, so these live in a table of their own.

/// How a challenge asks to be signed: the digest by OID, PKCS#1 v1.5 or PSS.
struct ChallengeForm {
  std::string hashOID = "2.16.840.1.101.3.4.2.1";
  bool pss = false;
};

/// The challenges' table; every area that issues challenges calls it when it adds its routes.
void prepareChallengeTables(StandIn& standIn);

/// A fresh challenge {"hashAlgorithmOID", "signAlgo", "signAlgoParams" (PSS only, its content is
/// not read), "challenge": Base64 of 32 random bytes} of `purpose` ("authData", "assignKeyData",
/// "authorizeKeyData" ...) for `subject`. It replaces the one before of the same purpose and
/// subject: the latest counts.
JSON issueChallenge(StandIn& standIn, const std::string& purpose, const std::string& subject,
                    const ChallengeForm& form = {});

/// Whether `signatureBase64` is `key`'s signature over the latest challenge of `purpose` for
/// `subject`. Nothing is spent: a refused call may be answered again with the same signature.
bool checkChallenge(StandIn& standIn, const std::string& purpose, const std::string& subject, const PublicKey& key,
                    const std::string& signatureBase64);

/// Every challenge of `subject` answered: once a route accepts, none of them counts again.
void spendChallenges(StandIn& standIn, const std::string& subject);

/// How a reply announces a code issued by `rule`, for the code field of the screen: "otpFormat"
/// (the format, "X" a digit), "hasSeparator" (whether it holds anything but "X"), "separatorChar"
/// (its first other character, "" for none) and "nextOtpDelay" (the resend delay in whole
/// seconds).
JSON codeFormatMembers(const CodeRule& rule);

/// The key the device registered at its activation (its KAK), or null.
PublicKey registeredKey(StandIn& standIn, const std::string& deviceUUID);

}  // namespace standin
