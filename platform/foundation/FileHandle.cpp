/*
 * Wraps one POSIX descriptor: a factory opens the path and hands the descriptor to a shared
 * handle, whose methods pass it to system calls that work on one common file offset. Except for a
 * real close, outcomes go through check(), which turns errno into an NSError, so nothing may
 * disturb errno between a call and its check. A descriptor_ of -1 marks a closed handle and keeps
 * the system calls from being made.
 */
#include "platform/foundation/FileHandle.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::shared_ptr<FileHandle> open(const std::filesystem::path& path, int flags) {
  int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return std::make_shared<FileHandle>(FileHandle::Private{}, descriptor);
}

}  // namespace

std::shared_ptr<FileHandle> FileHandle::forReadingAtPath(const std::filesystem::path& path) {
  return open(path, O_RDONLY);
}

// O_TRUNC is left out too, so old bytes stay until overwritten: 3 bytes written to a 10-byte file
// leave the last 7 as they were.
std::shared_ptr<FileHandle> FileHandle::forWritingAtPath(const std::filesystem::path& path) {
  return open(path, O_WRONLY);
}

std::shared_ptr<FileHandle> FileHandle::forUpdatingAtPath(const std::filesystem::path& path) {
  return open(path, O_RDWR);
}

FileHandle::FileHandle(Private, int descriptor) : descriptor_(descriptor) {}

FileHandle::~FileHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool FileHandle::check(bool ok, std::optional<NSError>* error) const {
  if (ok || !error) return ok;
  // A closed handle made no system call, so errno would hold some older failure; EBADF is given
  // instead.
  int cause = descriptor_ < 0 ? EBADF : errno;
  *error = NSError::make(NSPOSIXErrorDomain, cause, std::strerror(cause));
  return false;
}

std::optional<Data> FileHandle::readToEnd(std::optional<NSError>* error) {
  Data data;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t count = descriptor_ < 0 ? -1 : ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Bytes gathered before a failure are dropped, though the offset has moved past them.
    if (!check(count >= 0, error)) return std::nullopt;
    if (count == 0) return data;
    data.insert(data.end(), buffer, buffer + count);
  }
}

std::optional<Data> FileHandle::read(size_t upToCount, std::optional<NSError>* error) {
  // In pieces, so a large count asks for no more memory than the file has.
  Data data;
  uint8_t buffer[65536];
  while (data.size() < upToCount) {
    // For 100000 bytes this asks for 65536, then 34464; a short read just means another turn.
    size_t wanted = std::min(sizeof buffer, upToCount - data.size());
    ssize_t count = descriptor_ < 0 ? -1 : ::read(descriptor_, buffer, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (!check(count >= 0, error)) return std::nullopt;
    if (count == 0) break;
    data.insert(data.end(), buffer, buffer + count);
  }
  return data;
}

bool FileHandle::write(const Data& data, std::optional<NSError>* error) {
  return check(descriptor_ >= 0 && writeAll(descriptor_, data), error);
}

std::optional<uint64_t> FileHandle::offset(std::optional<NSError>* error) const {
  off_t position = descriptor_ < 0 ? -1 : ::lseek(descriptor_, 0, SEEK_CUR);
  if (!check(position >= 0, error)) return std::nullopt;
  return static_cast<uint64_t>(position);
}

bool FileHandle::seek(uint64_t toOffset, std::optional<NSError>* error) {
  off_t position = descriptor_ < 0 ? -1 : ::lseek(descriptor_, static_cast<off_t>(toOffset), SEEK_SET);
  return check(position >= 0, error);
}

std::optional<uint64_t> FileHandle::seekToEnd(std::optional<NSError>* error) {
  off_t position = descriptor_ < 0 ? -1 : ::lseek(descriptor_, 0, SEEK_END);
  if (!check(position >= 0, error)) return std::nullopt;
  return static_cast<uint64_t>(position);
}

bool FileHandle::truncate(uint64_t atOffset, std::optional<NSError>* error) {
  bool ok = descriptor_ >= 0 && ::ftruncate(descriptor_, static_cast<off_t>(atOffset)) == 0;
  if (!check(ok, error)) return false;
  // ftruncate leaves the offset alone; without this, cutting 100 bytes to 10 and then writing at
  // 100 would leave a gap of zeros.
  return seek(atOffset, error);
}

bool FileHandle::synchronize(std::optional<NSError>* error) {
  return check(descriptor_ >= 0 && ::fsync(descriptor_) == 0, error);
}

bool FileHandle::close(std::optional<NSError>* error) {
  if (descriptor_ < 0) return check(false, error);
  bool ok = ::close(descriptor_) == 0;
  int cause = errno;
  // Cleared even when close failed, as the number may already belong to another file. check()
  // would now report EBADF, so the saved errno is used instead.
  descriptor_ = -1;
  if (!ok && error) *error = NSError::make(NSPOSIXErrorDomain, cause, std::strerror(cause));
  return ok;
}
