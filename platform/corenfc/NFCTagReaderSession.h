#pragma once

#include "platform/foundation/NSError.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;
class NFCTagReaderSession;

inline constexpr const char* NFCErrorDomain = "NFCError";
/// Codes of NFCErrorDomain errors the stand-in gives.
enum class NFCReaderError : int64_t {
  readerSessionInvalidationErrorUserCanceled = 200,
  readerSessionInvalidationErrorSessionTimeout = 201,
  readerSessionInvalidationErrorFirstNDEFTagRead = 204,
  readerSessionInvalidationErrorSessionTerminatedUnexpectedly = 202,
  readerErrorUnsupportedFeature = 1,
};

/// A tag in the field, as far as the app sees it.
struct NFCTag {
  enum class Kind { iso7816, miFare, feliCa, iso15693 };
  Kind kind = Kind::iso7816;
  std::string identifier;  // hex of the tag's UID
  std::string description() const;
};

class NFCTagReaderSessionDelegate {
 public:
  virtual ~NFCTagReaderSessionDelegate() = default;
  virtual void tagReaderSessionDidBecomeActive(NFCTagReaderSession& /*session*/) {}
  virtual void tagReaderSessionDidInvalidateWithError(NFCTagReaderSession& session, const NSError& error) = 0;
  virtual void tagReaderSessionDidDetect(NFCTagReaderSession& /*session*/, const std::vector<NFCTag>& /*tags*/) {}
};

/// A session that polls for tags while the system sheet shows `alertMessage`. Delegate calls run
/// on the queue given (main when none). Tag arrival and the person's cancel are driven by tests
/// through `NFCStandIn`.
class NFCTagReaderSession : public std::enable_shared_from_this<NFCTagReaderSession> {
 public:
  enum class PollingOption { iso14443 = 1, iso15693 = 2, iso18092 = 4 };

  /// Whether this device can read NFC tags (`NFCStandIn::setReadingAvailable`).
  static bool readingAvailable();

  static std::shared_ptr<NFCTagReaderSession> make(int pollingOptions,
                                                   std::weak_ptr<NFCTagReaderSessionDelegate> delegate,
                                                   std::shared_ptr<DispatchQueue> queue = nullptr);

  /// Starts polling: didBecomeActive follows. On a device without NFC the session is invalidated
  /// with readerErrorUnsupportedFeature. A session runs once; begin again is ignored.
  void begin();
  /// Ends the session; the delegate hears didInvalidateWithError (user canceled) once.
  void invalidate();
  void invalidate(std::string errorMessage);
  bool isReady() const;

  std::string alertMessage() const;
  void setAlertMessage(std::string message);
  std::string description() const;

 private:
  friend class NFCStandIn;
  NFCTagReaderSession() = default;
  void deliver(std::function<void(NFCTagReaderSessionDelegate&, NFCTagReaderSession&)> call);
  void end(NSError error);

  int pollingOptions_ = 0;
  std::weak_ptr<NFCTagReaderSessionDelegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;  // guards the state below
  std::string alertMessage_;
  enum class Phase { idle, active, ended } phase_ = Phase::idle;
  std::string serial_;
};

/// The device's NFC hardware and the card held to it. It is the device's, so whether it can read
/// lasts across `Environment::restartProcess()`; the process's session goes.
class NFCStandIn {
 public:
  static std::shared_ptr<NFCStandIn> shared();
  /// Called by the Environment at a restart.
  void processRestarted();

  bool readingAvailable() const;
  void setReadingAvailable(bool available);

  /// The session most recently begun, or null.
  std::shared_ptr<NFCTagReaderSession> activeSession() const;
  /// A card enters the field of the active session: didDetect.
  void presentTag(NFCTag tag);
  /// The person taps Cancel on the sheet, or the sheet times out.
  void cancelByUser();
  void timeOut();

 private:
  friend class NFCTagReaderSession;
  mutable std::mutex mutex_;
  bool available_ = true;
  std::weak_ptr<NFCTagReaderSession> active_;
  int sessions_ = 0;
};
