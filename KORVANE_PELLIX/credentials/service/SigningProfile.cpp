/*
 * Reads the error code and text, then, whatever the code, appends name and description in one
 * callback so that both lists grow in step.
 */
#include "KORVANE_PELLIX/credentials/service/SigningProfile.h"

#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

SigningProfile::SigningProfile(const JSON& json)
    : error_code(integerField(json, "error").value_or(0)),
      error_des(stringField(json, "errorDescription").value_or("")) {
  forEachDescribedProfile(json, [this](const JSON&, std::string name, std::string description) {
    arr_name.push_back(std::move(name));
    arr_des.push_back(std::move(description));
  });
}
