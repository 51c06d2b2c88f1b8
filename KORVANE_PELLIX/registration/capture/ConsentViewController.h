#pragma once

#include "KORVANE_PELLIX/registration/capture/AgreementScreen.h"

/// The consent to the processing of personal data, the first screen of a registration, opened by
/// the start screen's register button. Agree opens the terms (`TermViewController`); don't agree
/// closes it and asks the start screen to dismiss; back closes it. Nothing is stored or sent.
class ConsentViewController : public AgreementScreen {
 public:
  using AgreementScreen::AgreementScreen;

  void loadView() override;
  void viewWillAppear(bool animated) override;

  void btnAgree(UIButton& sender) override;
  void btnDontAgree(UIButton& sender) override;
  void backItemTap(UIBarButtonItem& sender) override;

 protected:
  std::string headingKey() const override { return "text.method.biometric.authen.consent"; }
  NSAttributedString bodyText() const override;
};
