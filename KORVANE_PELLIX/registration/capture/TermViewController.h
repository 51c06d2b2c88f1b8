#pragma once

#include "KORVANE_PELLIX/registration/capture/AgreementScreen.h"

/// The terms of use, over the consent screen. Agree opens the document choice
/// (`RegisterViewController`); don't agree closes the terms and the consent and asks the start
/// screen to dismiss; back returns to the consent.
class TermViewController : public AgreementScreen {
 public:
  using AgreementScreen::AgreementScreen;

  void loadView() override;

  void btnAgree(UIButton& sender) override;
  void btnDontAgree(UIButton& sender) override;
  void backItemTap(UIBarButtonItem& sender) override;

 protected:
  std::string headingKey() const override { return "text.method.biometric.authen.term"; }
  NSAttributedString bodyText() const override;
};
