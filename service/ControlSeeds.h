#pragma once

namespace httplib {
class Server;
}

namespace standin {

class StandIn;

/// The control port's verbs that seed what the owner's screens read, into the state the
/// service's own paths keep (see ControlPort.h for the list). Answers 400 with "error" for a
/// body of the wrong shape, 404 for an owner or SIM the service does not know.
void addSeedVerbs(httplib::Server& server, StandIn& service);

}  // namespace standin
