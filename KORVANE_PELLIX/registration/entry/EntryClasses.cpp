#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"
#include "platform/uikit/UIClassRegistry.h"

void registerEntryClasses() {
  auto& r = UIClassRegistry::shared();
  registerLinkWebPage<PrivacyWeb>(r);
}
