/*
 * Looks the terms link up on each call, with "" standing for no link.
 */
#include "KORVANE_PELLIX/registration/capture/TermsWeb.h"

#include "KORVANE_PELLIX/core/RsspAPI.h"

std::optional<std::string> TermsWeb::pageLink() const { return termsAddress(); }

std::string TermsWeb::termsAddress() {
  return contactOrConfiguredLink(&VexaCAInfomation::term, &AWSV4Info::termLink).value_or("");
}
