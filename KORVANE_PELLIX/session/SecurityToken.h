#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

/// The owner's session in memory: the access token every authenticated call carries, the pushed
/// request waiting to be opened, and the flags that tell the entry points a screen that must not
/// be interrupted is showing. Nothing here survives the process: a new process starts without a
/// token and with every flag false.
///
/// Written on the main queue only. A client may read `accessToken` on any queue while it builds
/// a request (an operation resumed after a renewal does), so every field is read whole: the
/// texts under a lock, the flags atomic.
class SecurityToken {
 public:
  /// A text field that any thread reads whole: never half of an old and half of a new token.
  class Text {
   public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    Text& operator=(std::string text) {
      std::lock_guard lock(mutex_);
      value_.swap(text);
      return *this;
    }
    /// A copy of the text as it is now.
    std::string value() const {
      std::lock_guard lock(mutex_);
      return value_;
    }
    operator std::string() const { return value(); }
    bool empty() const {
      std::lock_guard lock(mutex_);
      return value_.empty();
    }
    void clear() { *this = std::string(); }
    friend bool operator==(const Text& text, std::string_view other) {
      std::lock_guard lock(text.mutex_);
      return text.value_ == other;
    }

   private:
    mutable std::mutex mutex_;  // guards value_
    std::string value_;
  };

  /// The one instance of the process, made on first use.
  static std::shared_ptr<SecurityToken> shared();

  Text accessToken;   // empty: this process has no session
  Text refreshToken;  // declared only; the refresh token lives in the device store
  std::atomic<bool> isShowingTransaction = false;
  std::atomic<bool> isSecurityWillShow = false;
  Text transactionID;
  std::atomic<bool> isProcessingBiometrics = false;
  std::atomic<bool> homePageIsLoaded = false;  // declared only
};
