#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <optional>
#include <string>

namespace standin {

// What the login paths of several areas share: the owner as the stand-in keeps them, the check
// of their password with its count of wrong ones, and the replies of an accepted login.

/// An owner's row.
struct Owner {
  std::string username;
  std::string device;  // the service's identifier of the owner's device, "" before activation
  std::string client;  // the vendor identifier that device sends
  bool sso = false;
  JSON info = JSON::object();
  std::string state;
};

/// Wrong passwords an owner may type before the account locks.
inline constexpr int kPasswordTries = 5;

/// The tables these paths keep beside the core's: the count of wrong passwords per owner.
void prepareOwnerTables(StandIn& standIn);

std::optional<Owner> findOwner(StandIn& standIn, const std::string& username);
/// The owner of a device by the service's identifier: the activated device's, else the owner it
/// was seeded for.
std::optional<Owner> ownerOfDevice(StandIn& standIn, const std::string& deviceUUID);

/// Nothing when `password` is the owner's: the count of wrong ones starts again. Otherwise the
/// reply: 3000 with "remainingCounter" (the tries left) while tries are left, and 3073 once the
/// last one is gone, after which every login of the owner gets 3073, the right password too.
std::optional<Reply> checkOwnerPassword(StandIn& standIn, const Owner& owner, const std::string& password);

/// 9400 (HTTP 400) unless the body's "clientUUID" is the vendor identifier the owner's device
/// registered and "clientInfo"."macAddr" is its first 10 characters.
std::optional<Reply> clientProblem(const Call& call, const Owner& owner);

/// An accepted login of the owner's device: a session and a refresh token, "refreshExpiresIn"
/// in seconds and the owner's "ownerInfo"; the login goes into the owner's history.
Reply deviceLoginReply(StandIn& standIn, const Owner& owner, const std::string& deviceUUID);
/// Whether the owner has a device that is active now, so that an activation moves the account
/// from it ("changeDevice").
bool movesFromActiveDevice(StandIn& standIn, const Owner& owner);

/// An accepted activation login: an access token of the scope "activation", the "deviceUUID"
/// to activate (the owner's, or a new one kept for them) and "changeDevice": whether the account
/// moves from a device that is active now.
Reply activationLoginReply(StandIn& standIn, const Owner& owner);

/// {"error": 0, "errorDescription": "Successful"} and `members`.
Reply success(JSON members = JSON::object());
/// {"error": code, "errorDescription": description} and `members`, with HTTP `status`.
Reply failure(int code, const std::string& description, JSON members = JSON::object(), int status = 200);

}  // namespace standin
