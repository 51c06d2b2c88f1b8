#pragma once

#include <memory>
#include <thread>

/// What the process writes to its standard error goes through a pipe into the log, a line at a
/// time (redacted, dated and tagged as every log line), never straight into the log file; the
/// standard input reads the log file. One per process; the program asks for it, tests do not.
/// Ending it (the process's end, or a simulated restart) gives the standard error back and
/// logs what was still in the pipe.
class ConsoleCapture {
 public:
  static std::shared_ptr<ConsoleCapture> shared();
  ~ConsoleCapture();

  /// Whether `start` does anything in this process; off until the program says so.
  bool wanted = false;
  /// Starts the capture when wanted and not started yet. False when it was wanted and could not
  /// start (the streams are left as they were).
  bool start();
  bool isCapturing() const { return reader_.joinable(); }

 private:
  void stop();
  std::thread reader_;
  int savedError_ = -1;
  int wake_[2] = {-1, -1};  // written to end the reader
};
