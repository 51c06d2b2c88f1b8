/*
 * Supplies the page's link by handing two member pointers to contactOrConfiguredLink.
 */
#include "KORVANE_PELLIX/account/HelpWeb.h"

#include "KORVANE_PELLIX/core/RsspAPI.h"

std::optional<std::string> HelpWeb::pageLink() const {
  return contactOrConfiguredLink(&VexaCAInfomation::faq, &AWSV4Info::helpLink);
}
