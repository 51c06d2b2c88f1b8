#include "platform/foundation/Data.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }

std::string stringFromBytes(const Data& data) { return std::string(data.begin(), data.end()); }

std::string hexString(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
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

namespace {

bool writeAll(int fd, const Data& data) {
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool writeFile(const std::filesystem::path& path, const Data& data, int flags,
               std::optional<mode_t> mode = std::nullopt) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = !mode || ::fchmod(fd, *mode) == 0;
  ok = ok && writeAll(fd, data);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool writeData(const Data& data, const std::filesystem::path& path, DataWritingOptions options) {
  if (options == DataWritingOptions::none) return writeFile(path, data, O_CREAT | O_TRUNC);

  std::random_device random;
  auto temporary = path;
  temporary += ".tmp-" + std::to_string(random()) + std::to_string(::getpid());
  // A replaced file keeps its permissions (a private file stays private).
  std::optional<mode_t> mode;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
  if (!writeFile(temporary, data, O_CREAT | O_EXCL, mode)) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}
