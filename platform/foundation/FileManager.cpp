/*
 * Does file system work by path and turns failures into NSErrors with a readable sentence. The
 * manager itself keeps no state. A method takes the POSIX cause from errno or an error_code, picks
 * a Cocoa code and wording from it, and report() delivers the result if the caller gave a place
 * for it. The cause has to be saved right after the failing call, since building the message can
 * change errno. Copy and move first pass checkTransfer, and a move across file systems becomes a
 * copy followed by a removal.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/Environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Puts the last part of the path in curly quotes for messages. A trailing slash leaves filename()
// empty, so "/a/b/" falls back to its parent "/a/b" and still shows b; the root "/" gives an empty
// pair of quotes.
std::string quoted(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty()) name = path.parent_path().filename();
  return "\u201C" + name.string() + "\u201D";
}

// A bare name such as "a.txt" has no parent, so its folder is shown as "."; "/docs/a.txt" shows
// docs.
std::string folderOf(const fs::path& path) {
  fs::path parent = path.parent_path();
  return quoted(parent.empty() ? fs::path(".") : parent);
}

// Two errors are nested: the outer one carries the Cocoa code and message, the inner one the POSIX
// cause. A cause of 0 means there is none, and the inner error is left out.
NSError fileError(int64_t code, std::string description, const fs::path& path, int cause) {
  std::map<std::string, std::any> userInfo{{NSFilePathErrorKey, path.string()}};
  if (cause != 0) userInfo[NSUnderlyingErrorKey] = NSError::make(NSPOSIXErrorDomain, cause, std::strerror(cause));
  return NSError::make(NSCocoaErrorDomain, code, std::move(description), std::move(userInfo));
}

void report(std::optional<NSError>* error, NSError value) {
  if (error) *error = std::move(value);
}

// lstat looks at the link itself, so a link whose target is gone still counts as present. On
// false, errno holds the reason, which checkTransfer reads.
bool lexists(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Follows links, so a link to a folder counts as one. A failed lookup, such as a missing path,
// reads as false.
bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

/// The error of copying or moving `at` to `to` when the file system said `cause`.
NSError transferError(const char* verb, const fs::path& at, const fs::path& to, int cause) {
  // `verb` goes straight into the sentence, so it must be a participle such as "copied". The name
  // comes from `at`, while the folder and the error's path come from `to`.
  std::string name = quoted(at);
  switch (cause) {
    case EACCES:
    case EPERM:
    case EROFS:
      return fileError(FileManager::fileWriteNoPermissionError,
                       name + " couldn\u2019t be " + verb + " because you don\u2019t have permission to access " +
                           folderOf(to) + ".",
                       to, cause);
    case ENOSPC:
    case EDQUOT:
      return fileError(FileManager::fileWriteOutOfSpaceError,
                       name + " couldn\u2019t be " + verb + " because there isn\u2019t enough space.", to, cause);
    case EEXIST:
      return fileError(FileManager::fileWriteFileExistsError,
                       name + " couldn\u2019t be " + verb + " to " + folderOf(to) +
                           " because an item with the same name already exists.",
                       to, cause);
    default:
      return fileError(FileManager::fileWriteUnknownError,
                       name + " couldn\u2019t be " + verb + " to " + folderOf(to) + ".", to, cause);
  }
}

/// Checks shared by copy and move; false (with the error) when the transfer cannot start.
bool checkTransfer(const char* verb, const fs::path& at, const fs::path& to, std::optional<NSError>* error) {
  if (!lexists(at)) {
    int cause = errno;
    if (cause == EACCES) {
      report(error, fileError(FileManager::fileReadNoPermissionError,
                              quoted(at) + " couldn\u2019t be " + verb +
                                  " because you don\u2019t have permission to access it.",
                              at, cause));
    } else {
      report(error, fileError(FileManager::fileReadNoSuchFileError,
                              quoted(at) + " couldn\u2019t be " + verb + " because there is no such file.", at, cause));
    }
    return false;
  }
  // An occupied target is refused here because rename() would replace an existing file without a
  // word. EEXIST is supplied by hand, as the lookup itself succeeded.
  if (lexists(to)) {
    report(error, transferError(verb, at, to, EEXIST));
    return false;
  }
  fs::path parent = to.parent_path();
  // A target with no parent part lies in the working directory and skips this check.
  if (!parent.empty() && !isDirectory(parent)) {
    report(error, fileError(FileManager::fileNoSuchFileError,
                            quoted(at) + " couldn\u2019t be " + verb + " to " + folderOf(to) +
                                " because either the former doesn\u2019t exist, or the folder "
                                "containing the latter doesn\u2019t exist.",
                            to, ENOENT));
    return false;
  }
  return true;
}

// Adds the nanoseconds as a fraction: 10 s and 500000000 ns give 10.5. A double near 1.7 billion
// seconds steps by about 0.24 microseconds, so finer differences are lost.
Date dateOf(const struct statx_timestamp& stamp) {
  return Date::fromTimeIntervalSince1970(static_cast<double>(stamp.tv_sec) + stamp.tv_nsec / 1e9);
}

}  // namespace

// Asks the current Environment for its shared FileManager, passing a factory to make one. The
// caller gets a plain reference and no share in its ownership.
FileManager& FileManager::defaultManager() {
  return *Environment::current().shared<FileManager>([] { return std::make_shared<FileManager>(); });
}

std::vector<fs::path> FileManager::urls(SearchPathDirectory directory) const {
  fs::path container = Environment::current().containerPath();
  switch (directory) {
    case SearchPathDirectory::documentDirectory: return {container / "Documents"};
    case SearchPathDirectory::libraryDirectory: return {container / "Library"};
    case SearchPathDirectory::applicationSupportDirectory: return {container / "Library" / "Application Support"};
    case SearchPathDirectory::cachesDirectory: return {container / "Library" / "Caches"};
  }
  return {};
}

fs::path FileManager::temporaryDirectory() const { return Environment::current().containerPath() / "tmp"; }

bool FileManager::fileExists(const fs::path& path) const { return fileExists(path, nullptr); }

// A link whose target is gone counts as missing here, unlike in lexists(). isDirectoryOut is
// written only when the result is true and keeps its old value otherwise.
bool FileManager::fileExists(const fs::path& path, bool* isDirectoryOut) const {
  std::error_code error;
  auto status = fs::status(path, error);  // follows links, as the platform's check does
  if (error || !fs::exists(status)) return false;
  if (isDirectoryOut) *isDirectoryOut = fs::is_directory(status);
  return true;
}

bool FileManager::createDirectory(const fs::path& path, bool withIntermediateDirectories,
                                  std::optional<NSError>* error) const {
  if (withIntermediateDirectories) {
    // An existing folder, or a link to one, is success with nothing made.
    if (isDirectory(path)) return true;
    std::error_code failure;
    fs::create_directories(path, failure);
    if (!failure) return true;
    int cause = failure.value();
    // ENOTDIR here means that something other than a folder stands at the path or at one of its
    // parents, so it shares the message for a taken name. Without intermediate directories it is
    // reported as a missing folder.
    if (cause == EEXIST || cause == ENOTDIR) {
      report(error, fileError(fileWriteFileExistsError,
                              "The file " + quoted(path) + " couldn\u2019t be saved in the folder " + folderOf(path) +
                                  " because a file with the same name already exists.",
                              path, cause));
    } else if (cause == EACCES || cause == EPERM || cause == EROFS) {
      report(error, fileError(fileWriteNoPermissionError,
                              "You don\u2019t have permission to save the file " + quoted(path) + " in the folder " +
                                  folderOf(path) + ".",
                              path, cause));
    } else {
      report(error,
             fileError(fileWriteUnknownError,
                       "The file " + quoted(path) + " couldn\u2019t be saved in the folder " + folderOf(path) + ".",
                       path, cause));
    }
    return false;
  }
  // Makes one level only, and the process umask still applies: with umask 077 the mode 0755
  // becomes 0700.
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  int cause = errno;
  switch (cause) {
    case EEXIST:
      report(error, fileError(fileWriteFileExistsError,
                              "The file " + quoted(path) + " couldn\u2019t be saved in the folder " + folderOf(path) +
                                  " because a file with the same name already exists.",
                              path, cause));
      break;
    case ENOENT:
    case ENOTDIR:
      report(error, fileError(fileNoSuchFileError,
                              "The folder " + quoted(path) + " couldn\u2019t be created because the folder " +
                                  folderOf(path) + " doesn\u2019t exist.",
                              path, cause));
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      report(error, fileError(fileWriteNoPermissionError,
                              "You don\u2019t have permission to save the file " + quoted(path) + " in the folder " +
                                  folderOf(path) + ".",
                              path, cause));
      break;
    default:
      report(error,
             fileError(fileWriteUnknownError,
                       "The file " + quoted(path) + " couldn\u2019t be saved in the folder " + folderOf(path) + ".",
                       path, cause));
  }
  return false;
}

// The caller learns only that the write failed, not why.
bool FileManager::createFile(const fs::path& path, const Data& contents) const {
  return writeData(contents, path, DataWritingOptions::atomic);
}

std::optional<Data> FileManager::contents(const fs::path& path) const { return dataContentsOfFile(path); }

bool FileManager::copyItem(const fs::path& at, const fs::path& to, std::optional<NSError>* error) const {
  if (!checkTransfer("copied", at, to, error)) return false;
  // A folder copied into itself would never end.
  std::error_code unresolved;
  // Links and ".." are resolved first so that real places are compared. Copying /a to /a/b gives
  // the relative path "b" and is refused; to /ab gives "../ab" and goes on. The weak form is
  // needed because `to` does not exist yet.
  auto inside = fs::weakly_canonical(to, unresolved).lexically_relative(fs::weakly_canonical(at, unresolved));
  if (isDirectory(at) && !inside.empty() && *inside.begin() != "..") {
    report(error, transferError("copied", at, to, EINVAL));
    return false;
  }
  std::error_code failure;
  // Links are copied as links, not as what they point to.
  fs::copy(at, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
  if (!failure) return true;
  std::error_code ignored;
  // checkTransfer found nothing at `to`, so what stands there now came from this copy. A failed
  // clean-up is ignored so that the first cause is the one reported.
  fs::remove_all(to, ignored);  // no half copy left behind
  report(error, transferError("copied", at, to, failure.value()));
  return false;
}

bool FileManager::moveItem(const fs::path& at, const fs::path& to, std::optional<NSError>* error) const {
  if (!checkTransfer("moved", at, to, error)) return false;
  if (std::rename(at.c_str(), to.c_str()) == 0) return true;
  int cause = errno;
  if (cause == EXDEV) {  // another file system: copy, then remove the original
    // The copy must succeed in full before the original goes. On failure copyItem has already
    // filled in the error.
    if (!copyItem(at, to, error)) return false;
    return removeItem(at, error);
  }
  report(error, transferError("moved", at, to, cause));
  return false;
}

bool FileManager::removeItem(const fs::path& path, std::optional<NSError>* error) const {
  // remove_all counts a missing path as success, so absence has to be caught first. A link whose
  // target is gone is found and can be removed.
  if (!lexists(path)) {
    report(error, fileError(fileNoSuchFileError,
                            quoted(path) + " couldn\u2019t be removed because it doesn\u2019t exist.", path, ENOENT));
    return false;
  }
  std::error_code failure;
  // Removes a link itself, not its target. After a failure part way, what was already deleted
  // stays gone.
  fs::remove_all(path, failure);
  if (!failure) return true;
  int cause = failure.value();
  bool denied = cause == EACCES || cause == EPERM || cause == EROFS;
  report(error, fileError(denied ? fileWriteNoPermissionError : fileWriteUnknownError,
                          quoted(path) + (denied ? " couldn\u2019t be removed because you don\u2019t have "
                                                   "permission to access it."
                                                 : " couldn\u2019t be removed."),
                          path, cause));
  return false;
}

std::optional<FileAttributes> FileManager::attributesOfItem(const fs::path& path, std::optional<NSError>* error) const {
  struct statx status {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, which is how Type::symbolicLink can come out.
  // Sockets, pipes and devices match none of the tests below and keep Type::other.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
    int cause = errno;
    bool denied = cause == EACCES;
    report(error, fileError(denied ? fileReadNoPermissionError : fileReadNoSuchFileError,
                            "The file " + quoted(path) +
                                (denied ? " couldn\u2019t be opened because you don\u2019t have "
                                          "permission to view it."
                                        : " couldn\u2019t be opened because there is no such file."),
                            path, cause));
    return std::nullopt;
  }
  FileAttributes attributes;
  if (S_ISREG(status.stx_mode))
    attributes.type = FileAttributes::Type::regular;
  else if (S_ISDIR(status.stx_mode))
    attributes.type = FileAttributes::Type::directory;
  else if (S_ISLNK(status.stx_mode))
    attributes.type = FileAttributes::Type::symbolicLink;
  attributes.size = status.stx_size;
  // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100644
  // becomes 0644.
  attributes.posixPermissions = status.stx_mode & 07777;
  attributes.modificationDate = dateOf(status.stx_mtime);
  // Not every file system keeps a birth time; the last change is the closest it has.
  attributes.creationDate = dateOf((status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime);
  return attributes;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const fs::path& path,
                                                                         std::optional<NSError>* error) const {
  std::error_code failure;
  fs::directory_iterator it(path, failure);
  std::vector<std::string> names;
  // A failed open sets `failure`, so the loop never starts; a failed increment stops it, and the
  // names read so far are thrown away.
  for (fs::directory_iterator end; !failure && it != end; it.increment(failure))
    names.push_back(it->path().filename().string());
  if (failure) {
    int cause = failure.value();
    if (cause == ENOENT) {
      report(error,
             fileError(fileReadNoSuchFileError, "The folder " + quoted(path) + " doesn\u2019t exist.", path, cause));
    } else if (cause == EACCES || cause == EPERM) {
      report(error, fileError(fileReadNoPermissionError,
                              "The folder " + quoted(path) +
                                  " couldn\u2019t be opened because you don\u2019t have permission to "
                                  "see its contents.",
                              path, cause));
    } else {
      report(error,
             fileError(fileReadUnknownError, "The folder " + quoted(path) + " couldn\u2019t be opened.", path, cause));
    }
    return std::nullopt;
  }
  // The file system gives entries in no fixed order. Strings compare by byte, so "Z" comes before
  // "a".
  std::sort(names.begin(), names.end());
  return names;
}
