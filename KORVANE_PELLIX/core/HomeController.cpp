/*
 * Sends the home screen's refresh to the main queue through a weak reference, so a waiting refresh
 * doesn't keep the screen alive.
 */
#include "KORVANE_PELLIX/core/HomeController.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/WeakSelf.h"

void HomeController::refreshHomeOnMain() { onMain(weakSelf(this), &HomeController::fetchRequestsOrOpenTransaction)(); }

void HomeController::fetchRequestsOrOpenTransaction() {
  log("KORVANE_PELLIX/HomeController-fetchRequestsOrOpenTransaction Did begin", LogLevel::info);
}
