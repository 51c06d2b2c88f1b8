/*
 * Hands out the instance kept by the current environment, with the lambda as its factory.
 */
#include "KORVANE_PELLIX/session/SecurityToken.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<SecurityToken> SecurityToken::shared() {
  return Environment::current().shared<SecurityToken>([] { return std::make_shared<SecurityToken>(); });
}
