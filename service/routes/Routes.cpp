#include "service/routes/Routes.h"

namespace standin {

void addServiceRoutes(StandIn& standIn) {
  // One line per area, as the areas land.
  addSessionRoutes(standIn);
  addActivationRoutes(standIn);
  addRequestRoutes(standIn);
  addReportRoutes(standIn);
  addCredentialRoutes(standIn);
  addSystemRoutes(standIn);
  addUtilityRoutes(standIn);
  addMessageRoutes(standIn);
  addOrderRoutes(standIn);
  addQrCodeRoutes(standIn);
  addRegistrationRoutes(standIn);
  addAccountRoutes(standIn);
  addQueryRoutes(standIn);
  addPageRoutes(standIn);
  addPkiSimRoutes(standIn);
}

}  // namespace standin
