/*
 * Turns the reply of a session renewal into one outcome for the parked operation: every path
 * either queues the continuation or abandons it with a reason. The reply is parsed first, so the
 * code ranges are compared with a real integer.
 */
#include "KORVANE_PELLIX/session/TokenRefreshResponse.h"

#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

void handleTokenRefreshResponse(const std::optional<Data>& reply, Completion<> continuation, std::string loginFrom,
                                const std::shared_ptr<UIViewController>& controller, std::function<void()> unresumed) {
  // Captures by reference and moves `unresumed` away, so it may run once at most and not after
  // this function has returned; each call below is followed by the return.
  auto givenUp = [&continuation, &unresumed](std::string_view reason) {
    continuation.abandon(reason);
    if (unresumed) onMain(std::move(unresumed))();
  };
  if (!reply) return givenUp("no reply to the re-login");
  auto object = JSONSerialization::jsonObject(*reply);
  if (!object || !object->is_object()) return givenUp("the re-login reply is no JSON object");
  auto code = integerField(*object, "error");
  if (!code) return givenUp("the re-login reply has no integer error");
  std::string description = stringField(*object, "errorDescription").value_or("");
  // 3209 ends here with the login screen, 3211 falls through to the next range. Neither range
  // calls `unresumed`, because a screen opens instead.
  if (*code >= 3208 && *code <= 3210) {
    continuation.abandon("the session was rejected: the login screen resumes the operation");
    onMain(std::weak_ptr<UIViewController>(controller),
           [loginFrom = std::move(loginFrom)](UIViewController& presenter) {
             auto login = UIViewController::make<userLoginViewController>();
             login->loginFrom = loginFrom;
             presentOverFullScreen(presenter, login);
           })();
    return;
  }
  if (*code >= 3211 && *code <= 3213) {
    continuation.abandon("back to the start screen: the operation is given up");
    presentNewMainController(controller, std::move(description));
    return;
  }
  if (*code == 0) {
    onMain([](Completion<> resume) { resume(); })(std::move(continuation));
    return;
  }
  givenUp("a code the calling screen shows itself");
}
