#include "platform/foundation/Data.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }

std::string stringFromBytes(const Data& data) { return std::string(data.begin(), data.end()); }

std::string hexString(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  appendHexString(out, bytes);
  return out;
}

std::optional<Data> dataContentsOfFile(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

namespace {

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool syncRetrying(int fd) {
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

/// Writes, syncs and closes `fd`; false with errno set on the first failure. Closing is never
/// retried: on Linux the descriptor is gone even when close reports EINTR.
bool finish(int fd, const Data& data) {
  bool ok = writeAll(fd, data) && syncRetrying(fd);
  int cause = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = cause;
  return ok;
}

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

bool writeData(const Data& data, const std::filesystem::path& path, DataWritingOptions options) {
  if (options == DataWritingOptions::atomic) return writeFileAtomically(path, data, 0644);
  int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  return fd >= 0 && finish(fd, data);
}

bool writeFileAtomically(const std::filesystem::path& path, const Data& data, mode_t newFileMode,
                         std::error_code* error) {
  static std::atomic<uint64_t> counter{0};
  auto fail = [&](std::error_code cause) {
    if (error) *error = cause;
    return false;
  };
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  // A replaced file keeps its permissions: a private file stays private, a shared one shared.
  const mode_t mode = replacing ? existing.st_mode & 07777 : newFileMode;

  std::filesystem::path temporary;
  int fd = -1;
  // A name a dead process left behind (its pid reused) is skipped, never overwritten.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    fd = openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, replacing ? 0600 : mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(lastError());
  bool ok = (!replacing || ::fchmod(fd, mode) == 0);
  if (!ok) {
    std::error_code cause = lastError();
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(cause);
  }
  if (!finish(fd, data) || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code cause = lastError();
    ::unlink(temporary.c_str());
    return fail(cause);
  }
  // The rename is durable only once the folder's entry is on disk. The new contents are in
  // place already, so a folder that cannot be synced does not undo the write.
  std::filesystem::path folder = path.parent_path();
  int folderFd = openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd >= 0) {
    syncRetrying(folderFd);
    ::close(folderFd);
  }
  if (error) error->clear();
  return true;
}

bool isAtomicWriteLeftover(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos || mark == 0) return false;
  std::string_view rest = std::string_view(name).substr(mark + 5);
  size_t dash = rest.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}
