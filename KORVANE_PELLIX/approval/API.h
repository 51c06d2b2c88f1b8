#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>

class UIViewController;

/// The pending-request fetch of the home screen, one client per process.
/// FIXME: the opening of the listed requests, the session codes and the other services.
class API : public PinningSSLDelegate {
 public:
  static std::shared_ptr<API> shared();

  /// Shows the spinner on `from`, then posts "/requests/list" ("requestID" after a blank,
  /// "lang") with the owner's access token. A reply that is a JSON object goes to `completion`
  /// as (true, reply), whatever its code, on the session's queue. Without a reply the completion
  /// gets (false, {}) on the main queue, then the spinner goes and the server-failure toast
  /// shows on `from`. A reply that is no object gets no answer.
  virtual void fetchPendingRequests(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion);
};
