#include "service/routes/Routes.h"

#include "service/StandIn.h"

namespace standin {

void addServiceRoutes(StandIn&) {
  // One line per area, as the areas land (addLoginRoutes(standIn), ...).
}

}  // namespace standin
