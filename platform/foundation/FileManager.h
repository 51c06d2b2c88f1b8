#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The container's folders, as the platform names them.
enum class SearchPathDirectory {
  documentDirectory,            // <container>/Documents
  libraryDirectory,             // <container>/Library
  applicationSupportDirectory,  // <container>/Library/Application Support
  cachesDirectory,              // <container>/Library/Caches
};

/// What `attributesOfItem` reports.
struct FileAttributes {
  enum class Type { regular, directory, symbolicLink, other };
  Type type = Type::other;
  uint64_t size = 0;
  /// The file's birth time where the file system records one, else its last change.
  std::optional<Date> creationDate;
  Date modificationDate{0};
  uint32_t posixPermissions = 0;
};

/// Files of the current Environment's container (and any other path). Every failing call gives
/// false or nothing and, when asked, an NSError in NSCocoaErrorDomain with the platform's code,
/// a description naming the file, NSFilePath, and the POSIX cause under NSUnderlyingError.
class FileManager {
 public:
  /// NSCocoaErrorDomain codes used here.
  static constexpr int64_t fileNoSuchFileError = 4;
  static constexpr int64_t fileReadUnknownError = 256;
  static constexpr int64_t fileReadNoPermissionError = 257;
  static constexpr int64_t fileReadNoSuchFileError = 260;
  static constexpr int64_t fileWriteUnknownError = 512;
  static constexpr int64_t fileWriteNoPermissionError = 513;
  static constexpr int64_t fileWriteFileExistsError = 516;
  static constexpr int64_t fileWriteOutOfSpaceError = 640;

  static FileManager& defaultManager();

  /// The folder in the current container, not created: one entry, as the platform's list has.
  std::vector<std::filesystem::path> urls(SearchPathDirectory directory) const;
  /// <container>/tmp.
  std::filesystem::path temporaryDirectory() const;

  bool fileExists(const std::filesystem::path& path) const;
  bool fileExists(const std::filesystem::path& path, bool* isDirectory) const;

  /// Without intermediate directories, a missing parent or an existing item fails; with them,
  /// an existing folder is fine.
  bool createDirectory(const std::filesystem::path& path, bool withIntermediateDirectories,
                       std::optional<NSError>* error = nullptr) const;
  /// Writes `contents` to a new or existing file (replacing it); false when it cannot.
  bool createFile(const std::filesystem::path& path, const Data& contents) const;
  std::optional<Data> contents(const std::filesystem::path& path) const;

  /// Copies a file or folder (recursively). Fails when `to` exists or its folder does not.
  bool copyItem(const std::filesystem::path& at, const std::filesystem::path& to,
                std::optional<NSError>* error = nullptr) const;
  bool moveItem(const std::filesystem::path& at, const std::filesystem::path& to,
                std::optional<NSError>* error = nullptr) const;
  /// Removes a file or a folder with everything in it.
  bool removeItem(const std::filesystem::path& path, std::optional<NSError>* error = nullptr) const;

  std::optional<FileAttributes> attributesOfItem(const std::filesystem::path& path,
                                                 std::optional<NSError>* error = nullptr) const;
  /// The names in a folder (not paths, no "." or ".."), sorted.
  std::optional<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path,
                                                              std::optional<NSError>* error = nullptr) const;
};
