/*
 * Hands the shared link lookup the two fields holding this address.
 */
#include "KORVANE_PELLIX/registration/entry/PrivacyWeb.h"

#include "KORVANE_PELLIX/core/RsspAPI.h"

std::optional<std::string> PrivacyWeb::pageLink() const {
  return contactOrConfiguredLink(&VexaCAInfomation::privacy, &AWSV4Info::privacyLink);
}
