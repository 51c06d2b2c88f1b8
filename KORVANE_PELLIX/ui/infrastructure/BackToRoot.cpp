/*
 * Answers the cancel action with one info-level log entry, using neither of its arguments.
 */
#include "KORVANE_PELLIX/ui/infrastructure/BackToRoot.h"

#include "KORVANE_PELLIX/core/Log.h"

void backToRootActionWithSender(UINavigationItem&, UIResponder*) {
  log("KORVANE_PELLIX/registration/capture/BackToRoot backToRootActionWithSender: cancel tapped", LogLevel::info);
}
