/*
 * Reduces the list of authorities to the names that may be offered, leaving the list empty when it
 * cannot be read.
 */
#include "KORVANE_PELLIX/credentials/service/CertificateAuthorities.h"

#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

CertificateAuthorities::CertificateAuthorities(const JSON& json)
    : error_code(integerField(json, "error").value_or(0)),
      error_des(stringField(json, "errorDescription").value_or("")) {
  auto authorities = objectListField(json, "certificateAuthorities");
  if (!authorities) return;
  for (const auto& authority : *authorities) {
    // Compares the optional itself with true, so an absent flag is skipped just like false.
    if (boolField(authority, "productionEnabled") != true) continue;
    if (auto name = stringField(authority, "name")) listItemName.push_back(std::move(*name));
  }
}
