#include "KORVANE_PELLIX/crypto/CryptoLog.h"

#include "platform/foundation/OSLog.h"

#include <string>

void cryptoLogError(std::string_view where, std::string_view reason) {
  static const OSLog log("KORVANE_PELLIX", "crypto");
  os_log("KORVANE_PELLIX/crypto %{public}s: %{public}s", log, OSLogType::error, std::string(where),
         std::string(reason));
}
