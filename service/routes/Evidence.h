#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <optional>

namespace standin {

class StandIn;

/// The claims of the body's "identityEvidence" when it is a token of the identity service
/// (ES256 under `Config::evidencePublicKeyPEM`, not expired on the stand-in's clock, naming a
/// subject); else the refusal, 3908. What a path needs beyond that it checks itself.
std::optional<Reply> evidenceRefusal(StandIn& standIn, const JSON& body, JSON* claims = nullptr);

}  // namespace standin
