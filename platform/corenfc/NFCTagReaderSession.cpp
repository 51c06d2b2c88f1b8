#include "platform/corenfc/NFCTagReaderSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

#include <cstdio>

namespace {

NSError nfcError(NFCReaderError code, const char* text) {
  return NSError::make(NFCErrorDomain, static_cast<int64_t>(code), text);
}

const char* kindName(NFCTag::Kind kind) {
  switch (kind) {
    case NFCTag::Kind::iso7816: return "NFCISO7816Tag";
    case NFCTag::Kind::miFare: return "NFCMiFareTag";
    case NFCTag::Kind::feliCa: return "NFCFeliCaTag";
    case NFCTag::Kind::iso15693: return "NFCISO15693Tag";
  }
  // Reached only for a value outside the enumerators.
  return "NFCTag";
}

}  // namespace

std::string NFCTag::description() const {
  return std::string("<") + kindName(kind) + " identifier=" + identifier + ">";
}

bool NFCTagReaderSession::readingAvailable() { return NFCStandIn::shared()->readingAvailable(); }

std::shared_ptr<NFCTagReaderSession> NFCTagReaderSession::make(int pollingOptions,
                                                               std::weak_ptr<NFCTagReaderSessionDelegate> delegate,
                                                               std::shared_ptr<DispatchQueue> queue) {
  auto session = std::shared_ptr<NFCTagReaderSession>(new NFCTagReaderSession());
  session->pollingOptions_ = pollingOptions;
  session->delegate_ = std::move(delegate);
  session->queue_ = std::move(queue);
  auto standIn = NFCStandIn::shared();
  std::lock_guard lock(standIn->mutex_);
  session->serial_ = std::to_string(++standIn->sessions_);
  return session;
}

std::string NFCTagReaderSession::description() const { return "<NFCTagReaderSession " + serial_ + ">"; }

std::string NFCTagReaderSession::alertMessage() const {
  std::lock_guard lock(mutex_);
  return alertMessage_;
}

void NFCTagReaderSession::setAlertMessage(std::string message) {
  std::lock_guard lock(mutex_);
  alertMessage_ = std::move(message);
}

bool NFCTagReaderSession::isReady() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::active;
}

void NFCTagReaderSession::deliver(std::function<void(NFCTagReaderSessionDelegate&, NFCTagReaderSession&)> call) {
  // The block holds a strong reference, so the session lives until the call has run. The delegate
  // is held weakly and locked only then; if it is gone, the call is dropped.
  auto self = shared_from_this();
  auto run = [self, call = std::move(call)] {
    if (auto delegate = self->delegate_.lock()) call(*delegate, *self);
  };
  if (queue_)
    queue_->async(run);
  else
    DispatchQueue::main().async(run);
}

void NFCTagReaderSession::begin() {
  auto standIn = NFCStandIn::shared();
  {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::idle) {
      std::fprintf(stderr, "NFCTagReaderSession: begin on a session already begun, ignored\n");
      return;
    }
    // Set before the hardware check, so a begin that fails for lack of NFC also uses the session
    // up. The block ends here because end() locks the same non-recursive mutex.
    phase_ = Phase::active;
  }
  if (!standIn->readingAvailable())
    return end(nfcError(NFCReaderError::readerErrorUnsupportedFeature, "Feature not supported"));
  {
    std::lock_guard lock(standIn->mutex_);
    standIn->active_ = shared_from_this();
  }
  deliver([](NFCTagReaderSessionDelegate& d, NFCTagReaderSession& s) { d.tagReaderSessionDidBecomeActive(s); });
}

// The first caller to reach this moves the phase to ended and reports its error; later ones return
// silently. A session ended while idle is reported too, and a later begin is then ignored.
void NFCTagReaderSession::end(NSError error) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::ended) return;
    phase_ = Phase::ended;
  }
  deliver([error](NFCTagReaderSessionDelegate& d, NFCTagReaderSession& s) {
    d.tagReaderSessionDidInvalidateWithError(s, error);
  });
}

void NFCTagReaderSession::invalidate() {
  end(nfcError(NFCReaderError::readerSessionInvalidationErrorUserCanceled, "Session invalidated by user"));
}

void NFCTagReaderSession::invalidate(std::string errorMessage) {
  // The message is stored even when the session has already ended; only the delegate call is
  // limited to once.
  setAlertMessage(std::move(errorMessage));
  invalidate();
}

std::shared_ptr<NFCStandIn> NFCStandIn::shared() {
  return Environment::current().deviceShared<NFCStandIn>([] { return std::make_shared<NFCStandIn>(); });
}

void NFCStandIn::processRestarted() {
  std::lock_guard lock(mutex_);
  // Only the session is forgotten: availability stays as set and serial numbers go on counting.
  active_.reset();
}

bool NFCStandIn::readingAvailable() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void NFCStandIn::setReadingAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

std::shared_ptr<NFCTagReaderSession> NFCStandIn::activeSession() const {
  std::lock_guard lock(mutex_);
  // Ending a session does not clear this pointer, so the result may be an ended session. It is
  // null once the last owner has let go.
  return active_.lock();
}

void NFCStandIn::presentTag(NFCTag tag) {
  auto session = activeSession();
  // The phase is checked because activeSession() can return a session that has ended; a tag shown
  // to one is ignored.
  if (!session || !session->isReady()) return;
  session->deliver(
      [tag](NFCTagReaderSessionDelegate& d, NFCTagReaderSession& s) { d.tagReaderSessionDidDetect(s, {tag}); });
}

void NFCStandIn::cancelByUser() {
  if (auto session = activeSession()) session->invalidate();
}

void NFCStandIn::timeOut() {
  if (auto session = activeSession())
    session->end(nfcError(NFCReaderError::readerSessionInvalidationErrorSessionTimeout, "Session timeout"));
}
