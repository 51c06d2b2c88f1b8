#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

/// An open file. Made by the factories (null when the file cannot be opened, which for writing
/// includes a file that does not exist: the platform's handles never create one). Closed when
/// the last reference goes. One handle is not for two threads at once; callers serialise.
class FileHandle {
 public:
  struct Private {};

  static std::shared_ptr<FileHandle> forReadingAtPath(const std::filesystem::path& path);
  static std::shared_ptr<FileHandle> forWritingAtPath(const std::filesystem::path& path);
  static std::shared_ptr<FileHandle> forUpdatingAtPath(const std::filesystem::path& path);

  FileHandle(Private, int descriptor);
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  /// From the current offset to the end.
  std::optional<Data> readToEnd(std::optional<NSError>* error = nullptr);
  /// Up to `count` bytes; empty at the end of the file.
  std::optional<Data> read(size_t upToCount, std::optional<NSError>* error = nullptr);
  /// Writes all of `data` at the current offset.
  bool write(const Data& data, std::optional<NSError>* error = nullptr);
  std::optional<uint64_t> offset(std::optional<NSError>* error = nullptr) const;
  bool seek(uint64_t toOffset, std::optional<NSError>* error = nullptr);
  /// Moves to the end; the new offset.
  std::optional<uint64_t> seekToEnd(std::optional<NSError>* error = nullptr);
  /// Cuts (or extends with zeros) the file to `atOffset` bytes and moves there.
  bool truncate(uint64_t atOffset, std::optional<NSError>* error = nullptr);
  bool synchronize(std::optional<NSError>* error = nullptr);
  /// Every call after it fails (a second close too).
  bool close(std::optional<NSError>* error = nullptr);

  // The platform's older calls, for code written against them; failures give empty results.
  Data readDataToEndOfFile() { return readToEnd().value_or(Data{}); }
  Data readData(size_t ofLength) { return read(ofLength).value_or(Data{}); }
  uint64_t offsetInFile() const { return offset().value_or(0); }
  uint64_t seekToEndOfFile() { return seekToEnd().value_or(0); }
  void seekToFileOffset(uint64_t offset) { seek(offset); }
  void truncateFile(uint64_t atOffset) { truncate(atOffset); }
  void synchronizeFile() { synchronize(); }
  void closeFile() { close(); }

 private:
  bool check(bool ok, std::optional<NSError>* error) const;

  int descriptor_ = -1;
};
