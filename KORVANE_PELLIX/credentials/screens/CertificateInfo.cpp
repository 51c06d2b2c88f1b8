#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"

#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Log.h"

void CertificateInfo::loadCredentialInfo() {
  if (!CheckInternet::isConnected()) {
    dismiss(/*animated=*/false);
    return;
  }
  if (!credentialID) return;
  log("KORVANE_PELLIX/CertificateInfo-loadCredentialInfo Did begin", LogLevel::info);
}
