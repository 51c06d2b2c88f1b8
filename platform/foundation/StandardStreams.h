#pragma once

#include <string>

/// Captures what the process writes to its standard output or standard error (C stdio, iostreams
/// and raw writes alike, from any thread) while it lives, so a test can read the console lines
/// the application prints. Not nestable on the same stream.
class StandardStreams {
 public:
  enum class Stream { output, error };

  class Capture {
   public:
    explicit Capture(Stream stream);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    /// Everything written since the capture began.
    std::string text() const;
    /// Ends the capture (the stream goes back where it was) and gives the text. Twice: the same.
    std::string stop();

   private:
    int fd_;
    int saved_ = -1;
    int file_ = -1;
    std::string final_;
    bool stopped_ = false;
  };
};
