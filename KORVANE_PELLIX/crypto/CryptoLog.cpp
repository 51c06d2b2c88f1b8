/*
 * Puts the module's prefix before the place and reason, as one error line.
 */
#include "KORVANE_PELLIX/crypto/CryptoLog.h"

#include "KORVANE_PELLIX/core/Log.h"

#include <string>

void cryptoLogError(std::string_view where, std::string_view reason) {
  log("KORVANE_PELLIX/crypto " + std::string(where) + ": " + std::string(reason), LogLevel::error);
}
