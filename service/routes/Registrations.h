#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <optional>
#include <string>

namespace standin {

class StandIn;

// What the registration paths of both roads share (routes/registrations.cpp, and the owner
// registration of routes/accounts.cpp), and what a test sets for them.

/// The kind of the registration codes in the outbox and in `setCodeRule`. Until a test sets its
/// rule it is "XXX-XXX", 300 s, 5 tries, 60 s between two sends.
inline constexpr char kRegistrationCodeKind[] = "registration";
/// The kind of the initial passwords an accepted registration sends the new owner.
inline constexpr char kInitialPasswordKind[] = "initialPassword";

/// While set, an accepted registration answers 3249 (waiting for the operator's review) and
/// its owner is "PENDING" until then; otherwise 0 and "REGISTERED".
void setRegistrationsHeldForReview(StandIn& standIn, bool held);

/// A new owner as a registration describes them.
struct RegisteredOwner {
  std::string username;
  std::string identificationType;  // "CITIZENCARD", "PASSPORT", "IDENTITYCARD" or ""
  std::string identification;
  std::string fullName;
  std::string msisdn;
  std::string email;
};

/// 1032 when the user name is taken (by an owner who is not "DELETED"); otherwise registers the
/// owner with an initial password sent to the e-mail address (the phone without one) and
/// answers 0, or 3249 while registrations are held for review.
Reply registerNewOwner(StandIn& standIn, const RegisteredOwner& owner);

/// Whether `text` is Base64 of a PNG picture that reads (a hand signature).
bool isPNGPicture(const std::string& text);

}  // namespace standin
