#include "KORVANE_PELLIX/core/ApplicationClasses.h"

#include "platform/webkit/WKWebView.h"

// Each folder with view or controller classes adds its `register<Folder>Classes()` here, in the
// order of the layers (screen infrastructure first), and declares it in ApplicationClasses.h.
void registerApplicationClasses() {
  registerWebKitClasses();
  registerInfrastructureClasses();
  registerStyledClasses();
  registerWidgetsClasses();
  registerShellClasses();
  registerActivationClasses();
  registerApprovalClasses();
  registerSessionClasses();
  registerApplockClasses();
  registerAccountClasses();
  registerCredentialsClasses();
  registerPkisimClasses();
  registerCaptureClasses();
  registerEntryClasses();
  registerOrdersClasses();
}
