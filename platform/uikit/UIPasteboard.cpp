/*
 * Asks the current Environment for its shared pasteboard, supplying a factory for it.
 */
#include "platform/uikit/UIPasteboard.h"

#include "platform/foundation/Environment.h"

UIPasteboard& UIPasteboard::general() {
  return *Environment::current().shared<UIPasteboard>([] { return std::make_shared<UIPasteboard>(); });
}
