#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "platform/uikit/UIClassRegistry.h"

void registerActivationClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<CheckLoginController, UIViewController>();
}
