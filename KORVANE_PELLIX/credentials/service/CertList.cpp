/*
 * Reads the error and builds one `CertItem` per element; a missing error code becomes 9999, which
 * keeps it distinct from an explicit 0.
 */
#include "KORVANE_PELLIX/credentials/service/CertList.h"

#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

CertList::CertList(const JSON& json) {
  errorCode = integerField(json, "error").value_or(9999);
  errorDes = stringField(json, "errorDescription").value_or("");
  if (auto items = objectListField(json, "certs"))
    for (const auto& item : *items) certs.emplace_back(item);
}
