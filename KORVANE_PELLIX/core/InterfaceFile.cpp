/*
 * Loads a screen's view from an interface file, by default the one named after its class, and
 * makes sure that a view is set either way.
 */
#include "KORVANE_PELLIX/core/InterfaceFile.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewController.h"

void loadInterfaceFileNamedAfterClass(UIViewController& self) { loadInterfaceFile(self, self.className()); }

void loadInterfaceFile(UIViewController& self, const std::string& name) {
  auto nib = UINib::make(name);
  if (!nib) {
    log("KORVANE_PELLIX/" + self.className() + "-loadView the interface file is missing", LogLevel::error);
    self.setView(UIView::make());
    return;
  }
  // `shared_from_this` needs `self` to be owned by a shared_ptr already, so this cannot run from a
  // constructor.
  nib->instantiate(self.shared_from_this());
  if (!self.isViewLoaded()) self.setView(UIView::make());
}
