#include "KORVANE_PELLIX/credentials/screens/CertListController.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/WeakSelf.h"

Completion<std::optional<Data>> CertListController::credentialListCompletion() {
  return Completion<std::optional<Data>>(
      "CertListController.credentialListCompletion", [weak = weakSelf(this)](std::optional<Data> reply) {
        if (!reply) return;
        onMain(weak, [](CertListController& self, const Data& data) { self.handleCredentialListReply(data); })(
            std::move(*reply));
      });
}

void CertListController::handleCredentialListReply(const Data& /*reply*/) {
  log("KORVANE_PELLIX/CertListController-handleCredentialListReply Did begin", LogLevel::info);
}
