#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A person the identity service knows.
struct VerikoIdentity {
  std::string cardNumber;      // 12-digit citizen-card number, or empty
  std::string passportNumber;  // or empty
  std::string mobile;          // MSISDN, or empty
  std::string email;
  std::string personalNumber;  // set once the person is registered with the signing service
  std::string subjectID;       // empty: one is made
};

/// The document held to the phone: what its chip answers once the access key matches.
struct ScriptedChip {
  std::string documentNumber;  // as in the zone, fillers left out
  std::string birthDate;       // YYMMDD
  std::string expiryDate;      // YYMMDD
  NFCInfo contents;            // DG1 (mrz), DG2 (face), the card's own fields
};

/// A plain drawn portrait as JPEG bytes: a light oval on grey with eyes and a mouth. The face a
/// check hands back unless told otherwise, and the demo documents' chip photograph.
const Data& drawnPortraitJPEG();

/// How the next face check ends.
struct FaceOutcome {
  std::optional<VERIKOError> error;  // none: the face matched
  /// Base64 JPEG, as the framework hands them back; by default one that decodes.
  std::vector<std::string> faceImages = {base64EncodedString(drawnPortraitJPEG())};
};

/// The framework's service side, in process: subjects, verification processes and their codes,
/// identities by card, passport and mobile, the chip on the reader, face outcomes, and the signer
/// of the evidence tokens. Tests read the codes it sent and inject errors per call; every call is
/// recorded. A remote service and a document on the reader outlive the app's process, so
/// `shared()` lasts across `Environment::restartProcess()`; only the framework's version, which
/// the app sets in its process, starts again.
class VerikoBackend : public std::enable_shared_from_this<VerikoBackend> {
 public:
  struct Call {
    std::string name;
    std::vector<std::string> arguments;
  };
  /// A code stays valid this long; this many wrong codes block the process.
  static constexpr TimeInterval codeLifetime = 300;
  static constexpr int attemptsBeforeBlock = 5;

  static std::shared_ptr<VerikoBackend> shared();
  VerikoBackend();

  // Fixtures and test hooks.
  void addIdentity(VerikoIdentity identity);
  void placeChip(std::optional<ScriptedChip> chip);
  void setFaceOutcome(FaceOutcome outcome);
  /// The next `getOCRInfo` answers `info` instead of reading its photographs; queued, one per
  /// call (for outcomes no photograph gives, such as an empty document number).
  void queueOCRAnswer(OcrInfo info);
  /// The first queued answer, taken from the queue; nothing when none is queued.
  std::optional<OcrInfo> takeOCRAnswer();
  /// The next call named `call` (e.g. "verifyOtp") fails with `error`; queued per name.
  void injectError(const std::string& call, VERIKOError error);
  /// Completions come this long after the call, on the clock.
  void setLatency(TimeInterval seconds);
  /// Test mode: completions on main instead of the framework's worker queue.
  void setCompletionsOnMain(bool onMain);
  /// The last code sent to a phone number or e-mail address.
  std::optional<std::string> lastCode(const std::string& target) const;
  /// Told of every code sent, with its phone number or address, as the person's phone would
  /// receive it; on the framework's queue, so it only hands the news on. None: nobody is told.
  using CodeObserver = std::function<void(const std::string& target, const std::string& code)>;
  void setCodeObserver(CodeObserver observer);
  std::vector<Call> calls() const;
  std::shared_ptr<EvidenceSigner> signer() const;
  /// Signs the evidence with `signer` from now on: a demo service's key, which it verifies under.
  void useSigner(std::shared_ptr<EvidenceSigner> signer);
  /// For the signing service's stand-in: the key its evidence tokens verify under.
  std::string evidencePublicKeyPEM() const { return signer()->publicKeyPEM(); }

  // The service's operations, run on the framework's queue.
  VERIKOResult<eIdentitySubjectGetResponse> getIdentity(const std::string& cardNo, const std::string& passportNo,
                                                        const std::string& mobile, const std::string& email);
  VERIKOResult<SubjectCreate> createSubject(const std::string& mobile, const std::string& email);
  VERIKOResult<ProcessesCreate> createProcess(const SubjectCreate& subject, ProcessType type, Purpose purpose,
                                              const std::string& jwt, const std::string& mobile,
                                              const std::string& email);
  VERIKOResult<PerformVerificationResponse> verifyOtp(const std::string& otp, const SubjectCreate& subject,
                                                      const ProcessesCreate& process);
  VERIKOResult<Response> resendOtp(const std::string& jwt, const SubjectCreate& subject,
                                   const ProcessesCreate& process);
  VERIKOResult<NFCInfo> readChip(const SubjectCreate& subject, const std::optional<std::string>& accessKey);
  VERIKOResult<FaceResult> checkFace(const SubjectCreate& subject, FaceMethod method, const std::string& cardNo,
                                     bool hasOriginalFrame);
  bool hasSubject(const std::string& subjectID) const;
  void setVersion(int version);
  int version() const;
  /// Called by the Environment at a restart.
  void processRestarted();

  /// Records the call, then runs `work` on the framework's queue after the latency (or fails with
  /// an injected error) and hands its result to `completion` there, exactly once.
  template <class T>
  void run(const std::string& name, std::vector<std::string> arguments, VERIKOCompletion<T> completion,
           std::function<VERIKOResult<T>()> work) {
    auto injected = record(name, std::move(arguments));
    deliver([completion = std::move(completion), work = std::move(work), injected] {
      completion(injected ? VERIKOResult<T>::failure(*injected) : work());
    });
  }

 private:
  struct Process {
    ProcessesCreate record;
    std::string target;
    std::string code;
    TimeInterval expires = 0;
    int wrongAttempts = 0;
    enum class State { open, verified, blocked } state = State::open;
  };
  struct Subject {
    std::string mobile;
    std::string email;
    /// The document whose chip was read for the subject, or whose portrait its face matched.
    std::string documentNumber;
    std::optional<DocumentType> documentType;
    /// The holder's name as the chip gave it; the evidence carries it.
    std::string fullName;
  };

  std::optional<VERIKOError> record(const std::string& name, std::vector<std::string> arguments);
  void deliver(std::function<void()> work);
  std::string newCode();
  /// Evidence that the subject passed `evidence`, naming whose identity it proved: the subject's
  /// phone and address, and its document once one is known.
  std::string issueToken(const std::string& subjectID, const std::string& evidence, const std::string& purpose);
  /// Keeps `number` as the subject's document (and `fullName`, when given, as its holder's), and
  /// the subject as an identity the service knows by it from now on. The caller holds the mutex.
  void recordDocument(const std::string& subjectID, const std::string& number, DocumentType type,
                      const std::string& fullName = "");
  /// The subject's phone and address as they are now (a verified code changes them); the
  /// identity's own when it has no subject. The caller holds the mutex.
  std::pair<std::string, std::string> contactOf(const VerikoIdentity& identity) const;
  bool tokenNames(const std::string& jwt, const std::string& subjectID) const;

  std::shared_ptr<DispatchQueue> worker_;
  mutable std::mutex mutex_;  // guards everything below
  mutable std::shared_ptr<EvidenceSigner> signer_;
  std::vector<VerikoIdentity> identities_;
  std::map<std::string, Subject> subjects_;
  std::map<std::string, Process> processes_;
  std::map<std::string, std::string> lastCodes_;
  CodeObserver codeObserver_;
  std::optional<ScriptedChip> chip_;
  FaceOutcome face_;
  std::deque<OcrInfo> ocrAnswers_;
  std::map<std::string, std::deque<VERIKOError>> injected_;
  std::vector<Call> calls_;
  TimeInterval latency_ = 0;
  bool onMain_ = false;
  static constexpr int initialVersion = 1;
  int version_ = initialVersion;
  uint64_t nextID_ = 1;
};
