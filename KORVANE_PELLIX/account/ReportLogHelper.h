#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIViewController;

/// The support report's client, one per process: the owner's log file with a remark, for the
/// support desk.
class ReportLogHelper : public PinningSSLDelegate {
 public:
  static std::shared_ptr<ReportLogHelper> shared();

  /// On the main queue: the spinner on `controller`, then "/reports/sendLogFile" with the whole
  /// log file ("file", empty when it cannot be read), "fileName" (`reportFileName` of the stored
  /// user name and the local time) and "remark" (`title` + " - " + `message`), signed with the
  /// session's access token, pinned, 60-second time-outs, waiting for connectivity. A reply's
  /// body goes to `completion` on the session's queue once the spinner is asked to go. Without
  /// one the completion gets nothing; after a transport failure the spinner goes, the
  /// connection-failure toast shows and the failure is logged. A request that cannot be signed
  /// is logged and answered by nothing.
  void sendSupportRequest(const std::shared_ptr<UIViewController>& controller, std::string title, std::string message,
                          Completion<std::optional<Data>> completion);
};

/// The report's file name: `username` with every character but ASCII letters, digits, "_", "-",
/// "@" and "." made "_", and no ".." left, then "_", `localTime` ("yyyyMMddHHmmss") and ".log".
/// The user name may be an e-mail address, which must not become a folder or a way up.
std::string reportFileName(std::string_view username, std::string_view localTime);
