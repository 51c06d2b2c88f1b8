/*
 * Adds the approval part's custom separator view to the shared class registry, as a UIView.
 */
#include "KORVANE_PELLIX/core/ApplicationClasses.h"

#include "KORVANE_PELLIX/approval/separator_full_witdh.h"
#include "platform/uikit/UIClassRegistry.h"

void registerApprovalClasses() {
  auto& r = UIClassRegistry::shared();
  r.registerClass<separator_full_witdh, UIView>();
}
