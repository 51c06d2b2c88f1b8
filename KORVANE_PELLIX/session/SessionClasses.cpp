#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "platform/uikit/UIClassRegistry.h"

void registerSessionClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<userLoginViewController, UIViewController>();
}
