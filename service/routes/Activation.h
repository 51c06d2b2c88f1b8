#pragma once

#include "service/Values.h"
#include "service/routes/Challenges.h"

#include <optional>
#include <string>

namespace standin {

class StandIn;

// What a test sets for the activation paths (routes/activation.cpp).

/// The kind of the activation codes in the outbox and in `setCodeRule`. Until a test sets its
/// rule it is "XXX-XXX", 300 s, 5 tries, 60 s between two sends.
inline constexpr char kActivationCodeKind[] = "activation";

/// How the challenges of "/activate/initialize" ask to be signed from now on (SHA-256 with
/// PKCS#1 v1.5 until set).
void setActivationChallengeForm(StandIn& standIn, const ChallengeForm& form);

/// The "pkiSimInfos" an accepted device send of `owner` carries (an empty array until set).
void setPkiSimInfos(StandIn& standIn, const std::string& owner, const JSON& infos);

/// Whether the owner's device left its key wrapped under a recovery code (a first activation
/// with the recovery code on).
bool holdsWrappedKey(StandIn& standIn, const std::string& owner);
/// Whether that first activation also sent the code (the send-and-continue choice); nothing
/// without a wrapped key. The code itself is dropped as it arrives.
std::optional<bool> recoveryCodeWasSent(StandIn& standIn, const std::string& owner);
/// Every activation login of an owner with a wrapped key reports a change of device, the phone
/// that registered it too (until set false). Without it, only another phone's does.
void setChangeDeviceForced(StandIn& standIn, bool forced);

}  // namespace standin
