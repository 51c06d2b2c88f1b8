/*
 * Fetches the device through the current Environment, where its orientation is kept.
 */
#include "platform/uikit/UIDevice.h"

UIDevice& UIDevice::current() {
  return *Environment::current().shared<UIDevice>([] { return std::make_shared<UIDevice>(); });
}
