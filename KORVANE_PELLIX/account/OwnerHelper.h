#pragma once

#include "KORVANE_PELLIX/account/ChangePasswordObject.h"
#include "KORVANE_PELLIX/account/VexaForgotPassword.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>

class UIViewController;

/// The client of the owner's password calls: the change of the login password by a logged-in
/// owner ("/owners/changePassword", the session's token) and the two steps of a reset by
/// one-time code ("/owners/resetPassword", no token). It is the pinning delegate of every session
/// it opens, one per call: 120-second session time-outs, the request's own 60 seconds, waiting
/// for connectivity. Passwords and codes go as typed, never logged.
///
/// Completions run on the session's queue, at most once; where the Part of a call gives no
/// answer (nothing sent, a change reply that is no JSON object) the completion is abandoned.
class OwnerHelper : public PinningSSLDelegate, public std::enable_shared_from_this<OwnerHelper> {
 public:
  static std::shared_ptr<OwnerHelper> shared();

  /// Who re-authenticates when the service refuses the change's session (3208 to 3210): the
  /// caller, from its completion, or this client through the "owner_change_pass" gate. One reply
  /// raises one gate.
  enum class SessionRefusal { caller, client };

  /// The change, signed with the session's access token. A reply first gets this client's own
  /// reaction (`handleChangePasswordReply`), then the spinner of `from` is asked to go, then the
  /// completion gets the reply read as a `ChangePasswordObject`. Without a reply the spinner
  /// goes, the server-failure toast shows on `from`, the failure is logged and the completion
  /// gets nothing.
  virtual void changePassword(const std::shared_ptr<UIViewController>& from, std::string oldPassword,
                              std::string newPassword, Completion<std::optional<ChangePasswordObject>> completion,
                              SessionRefusal refusal = SessionRefusal::caller);
  /// Step 1 of the reset: the service sends a code to the owner named `username`. Any reply
  /// (also one that is no JSON object, read as all defaults) goes to the completion; without
  /// one the failure is logged and the completion gets nothing.
  virtual void requestPasswordReset(std::string username,
                                    Completion<std::optional<VexaForgotPasswordStep1>> completion);
  /// Step 2: the code as typed (separators included) and the new password, under `requestID`,
  /// the "responseID" of step 1's reply. Replies as step 1's.
  virtual void confirmPasswordReset(std::string username, std::string requestID, std::string code,
                                    std::string newPassword,
                                    Completion<std::optional<VexaForgotPasswordStep2>> completion);

  /// This client's reaction to a change reply, queued on the main queue over the screen on top:
  /// 3000 and 3073 the message (with the attempts left from 1), 3208 to 3210 the gate
  /// "owner_change_pass" when `refusal` is the client's, another non-zero code its description.
  /// Nothing for 0 or a reply that is no JSON object. Any thread.
  virtual void handleChangePasswordReply(const Data& reply, const std::string& oldPassword,
                                         const std::string& newPassword, SessionRefusal refusal);
  /// The change sent again once the gate renewed the session; only this client's reaction and
  /// the spinner act on its reply.
  void retryOwnerChangePass(const std::shared_ptr<UIViewController>& from, std::string oldPassword,
                            std::string newPassword);
};

/// The screen on top as the password client finds it: from the key window's root, a navigation
/// controller's visible controller, a tab bar controller's selected one, else what the root
/// presents, then on up through what is presented. Nothing when that finds none. Main thread.
std::shared_ptr<UIViewController> ownerHelperTopScreen();
