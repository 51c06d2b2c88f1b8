/*
 * Joins tag and message into one text, redacts it and passes it to the unified log under the main
 * bundle's identifier, through the logger method that matches the level.
 */
#include "KORVANE_PELLIX/core/LoggerType.h"

#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Logger.h"

#include <string>

void writeOSLog(LoggerType type, std::string_view tag, std::string_view message) {
  const Logger logger(Bundle::main().bundleIdentifier().value_or(""), "KORVANE_PELLIX");
  // Redaction comes before the level is chosen, so no case below ever handles the raw text.
  const std::string text = redactSecrets(std::string(tag) + " - " + std::string(message));
  switch (type) {
    case LoggerType::_critical: return logger.critical(text);
    case LoggerType::_warning: return logger.warning(text);
    case LoggerType::_debug: return logger.debug(text);
    case LoggerType::_error: return logger.error(text);
    case LoggerType::_fault: return logger.fault(text);
    case LoggerType::_info: return logger.info(text);
    case LoggerType::_trace: return logger.trace(text);
    case LoggerType::_notice: return logger.notice(text);
  }
}
