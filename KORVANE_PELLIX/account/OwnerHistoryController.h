#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <string>

/// The activity history, made with its plain initialiser: the owner's own, or one credential's
/// (`isOwner` false with its `credentialID` as decimal text).
/// FIXME: the history itself.
class OwnerHistoryController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::string credentialID;
  bool isOwner = true;

 protected:
  std::string titleKey() const override {
    return isOwner ? "owner.manage.action.list.button" : "certificate.manage.action.list.button";
  }
};
