/*
 * Copies one list element into typed fields, each read on its own so that an unusable member does
 * not affect the others.
 */
#include "KORVANE_PELLIX/credentials/service/CertItem.h"

#include "platform/foundation/JSON.h"

CertItem::CertItem(const JSON& json) {
  credentialID = integerField(json, "credentialID").value_or(0);
  // Left without a fallback, so that an absent value stays distinct from false.
  kakChanged = boolField(json, "kakChanged");
  if (auto dn = stringField(json, "subjectDN")) subjectDN.emplace(*dn);
  if (auto dn = stringField(json, "issuerDN")) issuerDN.emplace(*dn);
  validFrom = stringField(json, "validFrom").value_or("");
  validTo = stringField(json, "validTo").value_or("");
  remainingSigningCounter = integerField(json, "remainingSigningCounter").value_or(0);
  version = integerField(json, "version").value_or(0);
  status = stringField(json, "status").value_or("");
  authMode = stringField(json, "authMode").value_or("");
}
