#include "KORVANE_PELLIX/registration/service/Navexv2.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/vendor/veriko/VerikoICAO.h"

std::shared_ptr<Navexv2> Navexv2::shared() {
  return Environment::current().shared<Navexv2>([] {
    auto navex = std::make_shared<Navexv2>();
    navex->uuidDevice = Environment::current().device().identifierForVendor.value_or("");
    return navex;
  });
}

bool Navexv2::supportsFaceCheck() const { return UserDefaults::standard().boolValue(uuidDevice + "-" + supportKey); }

void Navexv2::checkSupportAuthFace(const std::string& number, const std::string& kind) {
  const std::string key = uuidDevice + "-" + supportKey;
  if (kind != "PASSPORT" && kind != "CITIZENCARD") return UserDefaults::standard().set(false, key);
  const bool passport = kind == "PASSPORT";
  VerikoICAO::getIdentity(passport ? "" : number, passport ? number : "", "", "",
                          [key](VERIKOResult<eIdentitySubjectGetResponse> result) {
                            if (!result.isSuccess())
                              log("checkSupportAuthFace error: " + printedName(result.error()), LogLevel::error);
                            UserDefaults::standard().set(result.isSuccess(), key);
                          });
}
