#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/LinkWebPage.h"

#include <optional>
#include <string>

/// The privacy policy page: the contact data's link of the current language, else the configuration's.
class PrivacyWeb : public LinkWebPage {
 public:
  using LinkWebPage::LinkWebPage;

 protected:
  std::optional<std::string> pageLink() const override;
  std::string titleKey() const override { return "prompt.privacy.policy"; }
};
