#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>
#include <string>

class UIViewController;

/// The pending-request fetch that opens the listed requests, the probe of a server and the
/// owner's face check, one client per process.
class API : public PinningSSLDelegate {
 public:
  static std::shared_ptr<API> shared();
  virtual ~API() = default;

  /// Shows the spinner on `from`, then posts "/requests/list" ("requestID" after a blank,
  /// "lang") with the owner's access token, pinned, on a session of 60-second time-outs. The
  /// reply acts by its "error": 0 drops "typeLoad" and opens the listed requests (or shows the
  /// empty list); 3000 and 3208 to 3210 enter the gate "go_home"; 3211 to 3213 end the
  /// activation with the service's text; any other code is toasted. Every reply with an integer
  /// "error" and a text "errorDescription" then reaches `completion` as (true, reply), on the
  /// session's queue. Without a reply the completion gets (false, {}) on the main queue, then
  /// the spinner goes and the server-failure toast shows on `from`; any other reply gets nothing
  /// (the completion is abandoned, the spinner waits for its own time-out).
  virtual void fetchPendingRequests(const std::shared_ptr<UIViewController>& from, Completion<bool, JSON> completion);

  /// Sets the pending count to the number of entries, then opens the approval screen from
  /// `from` for the first entry that names a transaction: its "transactionID" text, or the first
  /// text of its "transactionID" array (an empty array skips the entry). The platform would
  /// refuse every later presentation from the same screen, so only that one is asked. Main
  /// thread.
  void presentPendingRequests(const JSON& requests, const std::shared_ptr<UIViewController>& from);
  /// Hides the spinner and sets the pending count to 0; on the home screen the inbox messages
  /// are listed for it. Main thread.
  void showEmptyPendingList(const std::shared_ptr<UIViewController>& from, const JSON& requests);

  /// The continuations of the gate "go_home". After a lock screen: when authorised, renews the
  /// session under "go_home" (the login screen once the refresh token has expired) and fetches
  /// again. After a silent renewal: fetches again. A fetch made here answers nobody.
  void afterReauthGoHome(bool authorised, const std::shared_ptr<UIViewController>& screen);
  void retryGoHome(const std::shared_ptr<UIViewController>& screen);

  /// A plain unsigned GET of `url` on a session without delegate (the platform's trust store).
  /// `completion` runs once on that session's queue: true only for an HTTP status of 200 to 299;
  /// a text that forms no URL answers false at once.
  static void checkServerReachable(const std::string& url, Completion<bool> completion);

  /// The framework's face check of the owner against `documentNumber`, on the main queue:
  /// (true, the evidence token) once it matched; (false, "") after a failure, which is logged at
  /// ERROR, and without a network, after the no-internet toast on `from`. Any thread.
  static void authenticateFace(const std::string& documentNumber, const std::shared_ptr<UIViewController>& from,
                               Completion<bool, std::string> completion);
};
