/*
 * Writes the key window's class and frame to the system log.
 */
#include "KORVANE_PELLIX/applock/LogAppWindow.h"

#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/StringFormat.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIView.h"

#include <cstdlib>

void logAppWindow() {
  // atoi stops at the first dot: "13.7" gives 13 and returns, "14.0.1" gives 14 and goes on.
  if (std::atoi(UIDevice::current().systemVersion().c_str()) < 14) return;
  auto window = currentKeyWindow();
  if (!window) return;
  CGRect frame = window->frame();
  std::string description = stringWithFormat("<%@: frame = (%g %g; %g %g)>", window->className(), frame.origin.x,
                                             frame.origin.y, frame.size.width, frame.size.height);
  // The public marker keeps the system log from redacting the text.
  os_log("%{public}@", OSLog::defaultLog(), OSLogType::info, description);
}
