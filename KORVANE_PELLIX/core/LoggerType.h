#pragma once

#include <string_view>

/// The levels of the system's unified log.
enum class LoggerType { _critical, _warning, _debug, _error, _fault, _info, _trace, _notice };

/// Writes `tag` + " - " + `message` to the unified log at the level of `type` (`_warning` at the
/// error level, as the system does). Secrets are redacted as in the log file.
void writeOSLog(LoggerType type, std::string_view tag, std::string_view message);
