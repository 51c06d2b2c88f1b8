#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <string>
#include <vector>

/// Adds a credential with an activation code, made with its plain initialiser. `goFrom` says who
/// opened it ("certList" from the credential list, "sim" from a SIM's certificate list, which also
/// sets `iccidString`, the SIM the credential goes on).
/// FIXME: the authority choice, the code entry and its request; this form shows what it was given.
class EnterCertAC : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::string goFrom;
  std::string iccidString;

 protected:
  std::string titleKey() const override { return "button.title.add.certificate"; }
  std::vector<std::string> detailLines() const override {
    if (iccidString.empty()) return {};
    return {"ICCID " + iccidString};
  }
};
