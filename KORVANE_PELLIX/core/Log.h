#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// The level codes of `log`, each with its tag. Codes without a tag of their own log as DEBUG.
enum class LogLevel { error = 0, debug = 1, httpResponse = 2, info = 3, result = 4, ui = 5 };

/// The log file in the documents folder.
inline constexpr std::string_view logFileName = "vexa-console.txt";

/// Above this the oldest lines of the log file are dropped.
inline constexpr size_t kLogFileLimit = 10 * 1024 * 1024;

/// "ERROR", "HTTPResponse", "INFO", "RESULT", "UI", and "DEBUG" for any other code (1 included).
std::string logTag(int level);

/// The line `log` writes: the local date "yyyy-MM-dd HH:mm:ss.SSSSSSZZ", the display name, the
/// tag in square brackets and the message, blanks between; secrets not yet redacted.
std::string logLine(std::string_view message, int level);

/// Prints the line of `message` to the console and puts it in front of the log file `fileName`.
/// Secrets in it (tokens, passwords, codes, keys, authorisation values) are redacted first, in
/// both places. Any thread; writes are serialised; never fails towards the caller.
/// With `showAlert` the message (redacted) is also shown, on the main queue, in an alert titled
/// with the tag over the screen on top of the key window, with the button
/// "result.alert.button.title.done"; nothing is shown when no screen is.
void log(std::string_view message, int level, bool showAlert = false, std::string_view fileName = logFileName);
inline void log(std::string_view message, LogLevel level, bool showAlert = false,
                std::string_view fileName = logFileName) {
  log(message, static_cast<int>(level), showAlert, fileName);
}

/// Puts `text` + "  \r\n" in front of the log file `fileName` in the documents folder, creating
/// it (mode 0600) when missing, newest line first; above `kLogFileLimit` the oldest whole lines
/// go. Secrets are redacted first. Failures are silent. Any thread.
///
/// Lines are journalled beside the file and folded into it in batches, on a private serial
/// queue once the append has returned, so that a full file is not rewritten for every line nor
/// on the caller's thread. `logFileContents` folds first, and so does the first use in a
/// process, so a line is never lost to a crash; a short write (a full disk) is cut back, so it
/// loses only its own line; a fold cut off by a crash is neither lost nor repeated.
void appendToLogFile(std::string_view text, std::string_view fileName = logFileName);

/// The whole log file, every line written so far included, newest first; "" when there is none.
std::string logFileContents(std::string_view fileName = logFileName);

/// Where the log file `fileName` lives: the documents folder of the current container.
std::filesystem::path logFilePath(std::string_view fileName = logFileName);
