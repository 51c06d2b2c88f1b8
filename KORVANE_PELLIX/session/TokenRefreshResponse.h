#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIViewController;

/// Routes the reply of the refresh-token re-login by its "error" code: 0 resumes the parked
/// operation (`continuation`), 3208 to 3210 open the login screen with `loginFrom`, 3211 to 3213
/// open the start screen with "errorDescription" ("" when it has none); anything else, a reply
/// that is no JSON object (fragments refused) or whose "error" is no integer, and no reply at all
/// do nothing. Nothing is logged or shown for those.
///
/// The continuation runs on the main queue, queued at the call: the re-login queues the storing
/// of the new access token before calling, so the continuation sees it (the delivering thread
/// would race with that write). It runs once or, on every other path, is let go. Where it is let
/// go and no screen opens, `unresumed` (when given) is queued on the main queue. Any thread.
void handleTokenRefreshResponse(const std::optional<Data>& reply, Completion<> continuation, std::string loginFrom,
                                const std::shared_ptr<UIViewController>& controller,
                                std::function<void()> unresumed = {});
