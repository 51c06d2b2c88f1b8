#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>

class UIViewController;

/// The inbox's client, one per process.
/// FIXME: the request list, the session codes and the re-authentication.
class InboxMessage : public PinningSSLDelegate {
 public:
  static std::shared_ptr<InboxMessage> shared();

  /// Posts "/messages/list" ("requestID" after a blank, "lang") with the owner's access token,
  /// showing no spinner. A reply that is a JSON object goes to `completion` as (true, reply),
  /// whatever its code, on the session's queue; without a reply the spinner of `from` goes, the
  /// server-failure toast shows there, and the completion gets (false, {}). A reply that is no
  /// object gets no answer.
  virtual void fetchMessageList(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion);
};
