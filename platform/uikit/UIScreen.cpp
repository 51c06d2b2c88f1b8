/*
 * Fetches the current Environment's shared screen, supplying a factory for it.
 */
#include "platform/uikit/UIScreen.h"

#include "platform/foundation/Environment.h"

UIScreen& UIScreen::main() {
  return *Environment::current().shared<UIScreen>([] { return std::make_shared<UIScreen>(); });
}
