// The order paths: the owner's certificate orders ("/orders/list").

#include "service/StandInServer.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// The owner's orders. None is kept yet: an owner without orders gets the empty list.
Reply ordersList(Call&, StandIn&) { return success(JSON{{"orders", JSON::array()}}); }

}  // namespace

void addOrderRoutes(StandIn& standIn) {
  standIn.addRoute("/orders/list", Route{TokenForm::bearer,
                                         "session",
                                         Presence::optional,
                                         {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                                         ordersList});
}

}  // namespace standin
