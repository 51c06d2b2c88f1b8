#pragma once

#include <memory>
#include <string>

/// The owner's session in memory: the access token every authenticated call carries, the pushed
/// request waiting to be opened, and the flags that tell the entry points a screen that must not
/// be interrupted is showing. Nothing here survives the process. Main queue only: clients read
/// `accessToken` there when they build a request.
class SecurityToken {
 public:
  /// The one instance of the process, made on first use.
  static std::shared_ptr<SecurityToken> shared();

  std::string accessToken;   // empty: this process has no session
  std::string refreshToken;  // declared only; the refresh token lives in the device store
  bool isShowingTransaction = false;
  bool isSecurityWillShow = false;
  std::string transactionID;
  bool isProcessingBiometrics = false;
  bool homePageIsLoaded = false;  // declared only
};
