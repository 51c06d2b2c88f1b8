#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

/// While alive, this process can open no further file (EMFILE), as a busy process that has used
/// up its descriptors: a passing failure, over once this is destroyed.
class DescriptorsExhausted {
 public:
  /// False in the sanitizer build, whose checks open descriptors of their own and would report
  /// the failure as a fault of the program.
  static constexpr bool isUsable() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
    return !__has_feature(address_sanitizer);
#else
    return true;
#endif
  }

  DescriptorsExhausted() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0) return;
    ::close(lowestFree);
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &limited);
  }
  ~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorsExhausted(const DescriptorsExhausted&) = delete;
  DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

 private:
  rlimit saved_{};
};
