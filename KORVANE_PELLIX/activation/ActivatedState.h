#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <optional>
#include <string>

// What every accepted activation stores, whichever road it took (and what the device seed of
// tests and the demo stores the same way). Main thread.

/// The flags the start, home and lock screens read: "pinStatus" "on", "deviceActivated" true,
/// "activationAccount" "true", the two approval switches off and the lock type "NOLOCK".
void storeActivationFlags();

/// The key store's current user name and device UUID, persisted as "username" and "deviceUUID".
void persistActivatedIdentity();

/// The session an accepted reply opens: its "accessToken" in the session record when it is a
/// text, its "otpEncrypted" when it is one, and the refresh token with its expiry (`data`, the
/// reply's bytes).
void storeActivationSession(const JSON& reply, const Data& data);

/// How the owner's entries are taken from "ownerInfo": only the members that are texts, or every
/// entry with an empty text for a member missing.
enum class OwnerInfoEntries { textsOnly, emptyWhenMissing };
/// "fullname" in user defaults, "owner_cccd_type" and "owner_cccd" in the key store, from the
/// reply's "ownerInfo"; nothing without one. The full name stored, if any.
std::optional<std::string> storeOwnerInfo(const JSON& reply, OwnerInfoEntries entries);
