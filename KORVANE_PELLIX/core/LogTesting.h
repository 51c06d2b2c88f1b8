#pragma once

#include "KORVANE_PELLIX/core/Log.h"

#include <optional>
#include <string_view>
#include <thread>

// For tests of the log file: faults its file system calls meet, and where its work ran.

/// Faults of the log's journal, until changed or the process state ends.
struct LogFaults {
  bool cutBackFails = false;  // cutting a short write back fails (EIO), every time
};
void setLogFaults(LogFaults faults);

/// The thread that recovered and folded what an earlier process left of `fileName`; nothing
/// before that has happened in this process state.
std::optional<std::thread::id> logRecoveryThread(std::string_view fileName = logFileName);
