#include "KORVANE_PELLIX/registration/service/Navexv2.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<Navexv2> Navexv2::shared() {
  return Environment::current().shared<Navexv2>([] {
    auto navex = std::make_shared<Navexv2>();
    navex->uuidDevice = Environment::current().device().identifierForVendor.value_or("");
    return navex;
  });
}

bool Navexv2::supportsFaceCheck() const { return UserDefaults::standard().boolValue(uuidDevice + "-" + supportKey); }
