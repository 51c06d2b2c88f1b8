/*
 * Fills three parallel lists from one pass over a reply's profiles, appending to all of them in
 * the same step so that an index means one profile throughout.
 */
#include "KORVANE_PELLIX/credentials/service/CertificateProfiles.h"

#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

CertificateProfiles::CertificateProfiles(const JSON& json, const std::optional<std::string>& type)
    : responseID(stringField(json, "responseID").value_or("")),
      error_code(integerField(json, "error").value_or(0)),
      error_des(stringField(json, "errorDescription").value_or("")) {
  // The reply's identifier and error are already set here, so they stay readable without a type.
  if (!type) return;
  forEachDescribedProfile(json, [&](const JSON& profile, std::string name, std::string description) {
    if (stringField(profile, "type") != *type) return;
    arr_name.push_back(std::move(name));
    arr_des.push_back(std::move(description));
    arr_type.push_back(*type);
  });
}
