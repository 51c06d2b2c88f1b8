#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"
#include "platform/foundation/JSON.h"

#include <optional>
#include <string>
#include <vector>

/// The details of one certificate, made with its plain initialiser. `inputString` is what the
/// service's certificate parsing is asked about: a credential's identifier (a number) or a
/// certificate's thumbprint (a text).
/// FIXME: the parsing request and the certificate's fields; this form shows its title.
class CertDetailViewController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<JSON> inputString;
  std::optional<std::string> transactionID;
  std::optional<std::string> navigationItemTitle;

 protected:
  std::string titleKey() const override { return "label.certificate.more.details"; }
  std::vector<std::string> detailLines() const override {
    if (!navigationItemTitle || navigationItemTitle->empty()) return {};
    return {*navigationItemTitle};
  }
};
