#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/LinkWebPage.h"

#include <optional>
#include <string>

/// The terms of service page: the contact data's link of the current language, else the configuration's.
class TermsWeb : public LinkWebPage {
 public:
  using LinkWebPage::LinkWebPage;
  /// The page's address; "" when none reads.
  static std::string termsAddress();

 protected:
  std::optional<std::string> pageLink() const override;
  std::string titleKey() const override { return "prompt.terms.of.service"; }
};
