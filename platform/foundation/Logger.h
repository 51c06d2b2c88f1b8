#pragma once

#include "platform/foundation/OSLog.h"

#include <string>
#include <string_view>

/// The structured logger of newer systems: each level maps to a log type as on the device
/// (trace and debug: debug; notice: default; warning and error: error; critical and fault: fault).
/// Messages passed here are taken as they stand (interpolated text is public).
class Logger {
 public:
  Logger() : log_("", "") {}
  Logger(std::string subsystem, std::string category) : log_(std::move(subsystem), std::move(category)) {}

  void trace(std::string_view message) const { log_.write(OSLogType::debug, std::string(message)); }
  void debug(std::string_view message) const { log_.write(OSLogType::debug, std::string(message)); }
  void info(std::string_view message) const { log_.write(OSLogType::info, std::string(message)); }
  void notice(std::string_view message) const { log_.write(OSLogType::default_, std::string(message)); }
  void log(std::string_view message) const { notice(message); }
  void warning(std::string_view message) const { log_.write(OSLogType::error, std::string(message)); }
  void error(std::string_view message) const { log_.write(OSLogType::error, std::string(message)); }
  void critical(std::string_view message) const { log_.write(OSLogType::fault, std::string(message)); }
  void fault(std::string_view message) const { log_.write(OSLogType::fault, std::string(message)); }

 private:
  OSLog log_;
};
