#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"

#include "KORVANE_PELLIX/account/EmailStep1.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/EnterCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"

void CertificateInfo::loadCredentialInfo() {
  if (!CheckInternet::isConnected()) {
    dismiss(/*animated=*/false);
    return;
  }
  if (!credentialID) return;
  log("KORVANE_PELLIX/CertificateInfo-loadCredentialInfo Did begin", LogLevel::info);
}
