/*
 * Answers the identity service's operations from maps and queues held in memory. `run` records a
 * call and takes an injected error if one is queued, then `deliver` puts the work on a queue,
 * where its result reaches the completion. A usual path goes from `createSubject` to
 * `createProcess`, whose code `verifyOtp` checks before `issueToken` signs evidence; `readChip`
 * and `checkFace` can then tie a document to the subject. One non-recursive mutex guards the
 * shared state: `recordDocument` and `contactOf` expect it held, while `issueToken`, `signer` and
 * `tokenNames` lock it themselves and must be called without it.
 */
#include "platform/vendor/veriko/VerikoBackend.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UUID.h"
#include "platform/vendor/veriko/GreyImage.h"
#include "platform/vendor/veriko/MRZ.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Seconds between 1970 and the platform's reference date: tokens carry Unix times.
constexpr double unixOffset = 978307200;

std::string lowercase(std::string s) {
  // `std::tolower` is undefined for negative values other than EOF, which a plain `char` above 127
  // may be, hence the cast.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Data drawPortrait() {
  constexpr int width = 150, height = 200;
  GreyImage image{width, height, std::vector<uint8_t>(size_t(width) * height, 90)};
  // True within or on the ellipse centred at (cx, cy) with half-axes rx and ry. For the face, x =
  // 30, y = 95 gives 45² / 45² + 0 = 1, so that pixel is its leftmost one.
  auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t& p = image.pixels[size_t(y) * width + size_t(x)];
      // Order matters from here: each later shape paints over the earlier ones, so eyes and mouth
      // must follow the face. The shoulders' centre lies just below the last row, 199, so only
      // their upper half shows, from row 155 down.
      if (inside(x, y, 75, 200, 70, 45)) p = 60;                             // shoulders
      if (inside(x, y, 75, 95, 45, 60)) p = 210;                             // face
      if (inside(x, y, 58, 85, 6, 4) || inside(x, y, 92, 85, 6, 4)) p = 30;  // eyes
      if (inside(x, y, 75, 125, 16, 4)) p = 80;                              // mouth
    }
  // A failed encoding gives empty data instead of an error.
  return encodeJPEG(image).value_or(Data());
}

}  // namespace

const Data& drawnPortraitJPEG() {
  // Drawn and encoded once, at the first call; the language makes that initialisation thread-safe,
  // and the returned reference stays good until the program's statics are destroyed.
  static const Data picture = drawPortrait();
  return picture;
}

std::shared_ptr<VerikoBackend> VerikoBackend::shared() {
  return Environment::current().deviceShared<VerikoBackend>([] { return std::make_shared<VerikoBackend>(); });
}

VerikoBackend::VerikoBackend() : worker_(DispatchQueue::make("com.veriko.framework.worker")) {}

// Made at the first evidence signed: most starts of the program never check an identity.
std::shared_ptr<EvidenceSigner> VerikoBackend::signer() const {
  // The lock keeps two first callers from making two signers, whose tokens would not verify under
  // one key. The caller gets a shared pointer, so it can sign after the mutex is released.
  std::lock_guard lock(mutex_);
  if (!signer_) signer_ = EvidenceSigner::make();
  return signer_;
}

void VerikoBackend::useSigner(std::shared_ptr<EvidenceSigner> signer) {
  // A null signer is ignored, since storing it would make `signer()` create a fresh one and
  // silently change the key.
  if (!signer) return;
  std::lock_guard lock(mutex_);
  signer_ = std::move(signer);
}

void VerikoBackend::addIdentity(VerikoIdentity identity) {
  std::lock_guard lock(mutex_);
  if (identity.subjectID.empty()) identity.subjectID = lowercase(UUID().uuidString());
  // The subject starts without a document even if the identity has a card or passport number: only
  // a chip read or a face match sets it. Adding an identity under an existing subject ID replaces
  // that subject and so forgets its document.
  subjects_[identity.subjectID] = Subject{identity.mobile, identity.email, "", std::nullopt, ""};
  identities_.push_back(std::move(identity));
}

// `nullopt` takes the chip away, after which `readChip` answers NFC_TAG_NOT_FOUND.
void VerikoBackend::placeChip(std::optional<ScriptedChip> chip) {
  std::lock_guard lock(mutex_);
  chip_ = std::move(chip);
}

// The outcome is not used up by a check: it holds for later face checks too, until it is set
// again.
void VerikoBackend::setFaceOutcome(FaceOutcome outcome) {
  std::lock_guard lock(mutex_);
  face_ = std::move(outcome);
}

void VerikoBackend::queueOCRAnswer(OcrInfo info) {
  std::lock_guard lock(mutex_);
  ocrAnswers_.push_back(std::move(info));
}

std::optional<OcrInfo> VerikoBackend::takeOCRAnswer() {
  std::lock_guard lock(mutex_);
  if (ocrAnswers_.empty()) return std::nullopt;
  OcrInfo info = std::move(ocrAnswers_.front());
  ocrAnswers_.pop_front();
  return info;
}

void VerikoBackend::injectError(const std::string& call, VERIKOError error) {
  std::lock_guard lock(mutex_);
  injected_[call].push_back(error);
}

void VerikoBackend::setLatency(TimeInterval seconds) {
  std::lock_guard lock(mutex_);
  latency_ = seconds;
}

void VerikoBackend::setCompletionsOnMain(bool onMain) {
  std::lock_guard lock(mutex_);
  onMain_ = onMain;
}

// Codes are kept by target, not by process: a newer process or a resend to the same number or
// address replaces the entry, and verifying a code does not remove it.
std::optional<std::string> VerikoBackend::lastCode(const std::string& target) const {
  std::lock_guard lock(mutex_);
  auto found = lastCodes_.find(target);
  if (found == lastCodes_.end()) return std::nullopt;
  return found->second;
}

std::vector<VerikoBackend::Call> VerikoBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool VerikoBackend::hasSubject(const std::string& subjectID) const {
  std::lock_guard lock(mutex_);
  return subjects_.count(subjectID) > 0;
}

void VerikoBackend::setVersion(int version) {
  std::lock_guard lock(mutex_);
  version_ = version;
}

int VerikoBackend::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

void VerikoBackend::processRestarted() {
  std::lock_guard lock(mutex_);
  version_ = initialVersion;
}

std::optional<VERIKOError> VerikoBackend::record(const std::string& name, std::vector<std::string> arguments) {
  std::lock_guard lock(mutex_);
  // Recorded before the injected errors are looked at, so a call that is made to fail still shows
  // up in `calls()`.
  calls_.push_back({name, std::move(arguments)});
  auto found = injected_.find(name);
  // A name stays in the map after its last error is popped, so an empty queue has to be checked as
  // well as a missing name. The error is taken when the call is made, not when its delayed work
  // runs.
  if (found == injected_.end() || found->second.empty()) return std::nullopt;
  auto error = found->second.front();
  found->second.pop_front();
  return error;
}

void VerikoBackend::deliver(std::function<void()> work) {
  TimeInterval latency;
  bool onMain;
  {
    // The settings are copied out and the mutex released before queueing, because the queued work
    // locks the same mutex. A later change of latency does not affect work already queued.
    std::lock_guard lock(mutex_);
    latency = latency_;
    onMain = onMain_;
  }
  if (onMain)
    DispatchQueue::main().asyncAfter(latency, std::move(work));
  else if (latency > 0)
    worker_->asyncAfter(latency, std::move(work));
  else
    worker_->async(std::move(work));
}

void VerikoBackend::setCodeObserver(CodeObserver observer) {
  std::lock_guard lock(mutex_);
  codeObserver_ = std::move(observer);
}

std::string VerikoBackend::newCode() {
  unsigned char bytes[4];
  RAND_bytes(bytes, sizeof bytes);
  // Four random bytes make one 32-bit number, and its last six decimal digits are the code.
  // Leading zeros are put back: 5000042 leaves 42, which becomes "000042".
  uint32_t value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  std::string code = std::to_string(value % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

std::string VerikoBackend::issueToken(const std::string& subjectID, const std::string& evidence,
                                      const std::string& purpose) {
  // Whole seconds, as `iat` and `exp` are written as integers. A clock reading of 0.7 gives
  // 978307200.7, floored to 978307200, and with the 900 seconds added below the token expires at
  // 978308100.
  double now = std::floor(Environment::current().clock().now() + unixOffset);
  JSON claims = JSON::object();
  claims["iss"] = "veriko";
  claims["sub"] = subjectID;
  claims["evidence"] = evidence;
  if (!purpose.empty()) claims["purpose"] = purpose;
  {
    // The lock ends with this block because `signer()` below takes the same mutex; holding it
    // until then would deadlock. An unknown subject still gets a token, only without contact and
    // document claims.
    std::lock_guard lock(mutex_);
    if (auto found = subjects_.find(subjectID); found != subjects_.end()) {
      claims["phone_number"] = found->second.mobile;
      claims["email"] = found->second.email;
      // Number and type are set together by `recordDocument`, so testing the type covers both.
      if (found->second.documentType) {
        claims["document_number"] = found->second.documentNumber;
        claims["document_type"] = rawValue(*found->second.documentType);
      }
      if (!found->second.fullName.empty()) claims["full_name"] = found->second.fullName;
    }
  }
  claims["iat"] = int64_t(now);
  claims["exp"] = int64_t(now + 900);
  claims["jti"] = lowercase(UUID().uuidString());
  return signer()->sign(claims);
}

void VerikoBackend::recordDocument(const std::string& subjectID, const std::string& number, DocumentType type,
                                   const std::string& fullName) {
  // An empty number or an unknown subject leaves everything as it was, without an error to the
  // caller.
  if (number.empty()) return;
  auto subject = subjects_.find(subjectID);
  if (subject == subjects_.end()) return;
  subject->second.documentNumber = number;
  subject->second.documentType = type;
  // A face match passes no name, so the name an earlier chip read gave is kept.
  if (!fullName.empty()) subject->second.fullName = fullName;
  auto identity = std::find_if(identities_.begin(), identities_.end(),
                               [&](const VerikoIdentity& known) { return known.subjectID == subjectID; });
  // A subject made by `createSubject` has no identity entry until its first document; this one
  // lets `getIdentity` find it from then on. A later document of the other type fills the other
  // field of the same entry, so one person can be found by both card and passport.
  if (identity == identities_.end()) {
    identities_.push_back(VerikoIdentity{"", "", subject->second.mobile, subject->second.email, "", subjectID});
    identity = std::prev(identities_.end());
  }
  (type == DocumentType::PASSPORT ? identity->passportNumber : identity->cardNumber) = number;
}

std::pair<std::string, std::string> VerikoBackend::contactOf(const VerikoIdentity& identity) const {
  auto subject = subjects_.find(identity.subjectID);
  if (subject == subjects_.end()) return {identity.mobile, identity.email};
  return {subject->second.mobile, subject->second.email};
}

// Tells whether the token verifies under the current signer's key and its `sub` is this subject. A
// missing or non-string `sub` counts as no match. Fetching the key locks the mutex, so the caller
// must not hold it.
bool VerikoBackend::tokenNames(const std::string& jwt, const std::string& subjectID) const {
  auto claims = verifyEvidenceToken(jwt, evidencePublicKeyPEM());
  if (!claims) return false;
  auto sub = claims->find("sub");
  return sub != claims->end() && sub->is_string() && sub->get<std::string>() == subjectID;
}

VERIKOResult<eIdentitySubjectGetResponse> VerikoBackend::getIdentity(const std::string& cardNo,
                                                                     const std::string& passportNo,
                                                                     const std::string& mobile,
                                                                     const std::string& email) {
  using R = VERIKOResult<eIdentitySubjectGetResponse>;
  std::lock_guard lock(mutex_);
  if (cardNo.empty() && passportNo.empty() && mobile.empty() && email.empty())
    return R::failure(VERIKOError::INSUFFICIENT_IDENTITY_DATA);
  for (const auto& identity : identities_) {
    const auto [knownMobile, knownEmail] = contactOf(identity);
    // A document number outranks the contacts: mobile counts only when both numbers are empty, and
    // e-mail only when mobile is empty too. With an unknown card number and a known mobile the
    // search finds nothing and ends in IDENTITY_CARD_NUMBER_NO_EXISTED. If several identities
    // match, the first one added wins.
    bool match = (!cardNo.empty() && identity.cardNumber == cardNo) ||
                 (!passportNo.empty() && identity.passportNumber == passportNo) ||
                 (cardNo.empty() && passportNo.empty() && !mobile.empty() && knownMobile == mobile) ||
                 (cardNo.empty() && passportNo.empty() && mobile.empty() && knownEmail == email);
    if (!match) continue;
    eIdentitySubjectGetResponse response;
    response.personal_informations = {identity.subjectID, knownMobile, knownEmail, identity.personalNumber};
    return R::success(response);
  }
  if (!cardNo.empty()) return R::failure(VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED);
  if (!passportNo.empty()) return R::failure(VERIKOError::PASSPORT_NUMBER_NO_EXISTED);
  // An unknown mobile or e-mail ends here, with the same error as a call that gave no data.
  return R::failure(VERIKOError::INSUFFICIENT_IDENTITY_DATA);
}

// Either contact being taken is enough to refuse. Empty values are not compared, or two subjects
// without an e-mail address would count as duplicates.
VERIKOResult<SubjectCreate> VerikoBackend::createSubject(const std::string& mobile, const std::string& email) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, subject] : subjects_)
    if ((!mobile.empty() && subject.mobile == mobile) || (!email.empty() && subject.email == email))
      return VERIKOResult<SubjectCreate>::failure(VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
  std::string id = lowercase(UUID().uuidString());
  subjects_[id] = Subject{mobile, email, "", std::nullopt, ""};
  return VERIKOResult<SubjectCreate>::success(SubjectCreate(id));
}

VERIKOResult<ProcessesCreate> VerikoBackend::createProcess(const SubjectCreate& subject, ProcessType type,
                                                           Purpose purpose, const std::string& jwt,
                                                           const std::string& mobile, const std::string& email) {
  using R = VERIKOResult<ProcessesCreate>;
  bool needsToken =
      purpose == Purpose::AMEND || purpose == Purpose::ADJUST || type == ProcessType::EMAIL_AUTHENTICATION;
  // Must come before the lock, since `tokenNames` reaches the mutex through `signer()`.
  if (needsToken && !tokenNames(jwt, subject.subject_id)) return R::failure(VERIKOError::INVALID_PROCESS_STATUS);
  std::lock_guard lock(mutex_);
  auto found = subjects_.find(subject.subject_id);
  if (found == subjects_.end()) return R::failure(VERIKOError::SUBJECT_NOT_FOUND);
  // A mobile process falls back to the subject's stored number when none is given; an e-mail
  // process has no such fallback and fails on an empty address.
  std::string target =
      type == ProcessType::MOBILE_AUTHENTICATION ? (mobile.empty() ? found->second.mobile : mobile) : email;
  // This check also protects the search below, where an empty target would equal the empty phone
  // or address of another subject.
  if (target.empty()) return R::failure(VERIKOError::INSUFFICIENT_IDENTITY_DATA);
  // A new phone or address may not belong to somebody else.
  for (const auto& [id, other] : subjects_)
    if (id != subject.subject_id && (other.mobile == target || other.email == target))
      return R::failure(VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
  Process process;
  process.record = {"process-" + std::to_string(nextID_++), subject.subject_id, type, purpose};
  process.target = target;
  process.code = newCode();
  // Expiry is measured on uptime, unlike the token times. A process made at uptime 1000 accepts
  // its code until just before 1300.
  process.expires = Environment::current().clock().uptime() + codeLifetime;
  lastCodes_[target] = process.code;
  // The observer runs with the mutex held, so calling back into this object from it would
  // deadlock.
  if (codeObserver_) codeObserver_(target, process.code);
  // Copied first, because the process is moved into the map and the record is still needed as key
  // and result.
  auto record = process.record;
  processes_[record.process_id] = std::move(process);
  return R::success(record);
}

VERIKOResult<PerformVerificationResponse> VerikoBackend::verifyOtp(const std::string& otp, const SubjectCreate& subject,
                                                                   const ProcessesCreate& processRecord) {
  using R = VERIKOResult<PerformVerificationResponse>;
  std::string evidence, purpose, target;
  {
    std::lock_guard lock(mutex_);
    auto found = processes_.find(processRecord.process_id);
    // A process that belongs to another subject gets the same answer as one that does not exist.
    if (found == processes_.end() || found->second.record.subject_id != subject.subject_id)
      return R::failure(VERIKOError::PROCESS_NOT_FOUND);
    auto& process = found->second;
    if (process.state == Process::State::blocked) return R::failure(VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED);
    if (process.state == Process::State::verified) return R::failure(VERIKOError::INVALID_PROCESS_STATUS);
    if (Environment::current().clock().uptime() >= process.expires) return R::failure(VERIKOError::OTP_CODE_IS_EXPIRED);
    if (otp != process.code) {
      // The fifth wrong code still answers OTP_CODE_IS_INVALID; the block shows from the next call
      // on, even with the right code. A resend does not reset the count, so three wrong codes
      // before it and two after it also block.
      if (++process.wrongAttempts >= attemptsBeforeBlock) process.state = Process::State::blocked;
      return R::failure(VERIKOError::OTP_CODE_IS_INVALID);
    }
    // Set under the same lock as the comparison, so a code can succeed only once, even with two
    // calls at the same time.
    process.state = Process::State::verified;
    // The verified target becomes the subject's phone or address now, before `issueToken` reads
    // the subject, so the token already carries the new contact.
    auto& owner = subjects_[subject.subject_id];
    if (process.record.type == ProcessType::MOBILE_AUTHENTICATION)
      owner.mobile = process.target;
    else
      owner.email = process.target;
    evidence = process.record.type == ProcessType::MOBILE_AUTHENTICATION ? "otp_mobile" : "otp_email";
    purpose = rawValue(process.record.purpose);
  }
  PerformVerificationResponse response;
  response.perform_result.final_result.claim_sources.JWT = issueToken(subject.subject_id, evidence, purpose);
  return R::success(response);
}

VERIKOResult<Response> VerikoBackend::resendOtp(const std::string&, const SubjectCreate& subject,
                                                const ProcessesCreate& processRecord) {
  using R = VERIKOResult<Response>;
  std::lock_guard lock(mutex_);
  auto found = processes_.find(processRecord.process_id);
  if (found == processes_.end() || found->second.record.subject_id != subject.subject_id)
    return R::failure(VERIKOError::PROCESS_NOT_FOUND);
  auto& process = found->second;
  if (process.state == Process::State::blocked) return R::failure(VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED);
  auto now = Environment::current().clock().uptime();
  // A resend renews only an open process: once the old code has expired, a new process is needed.
  if (process.state == Process::State::verified || now >= process.expires)
    return R::failure(VERIKOError::INVALID_PROCESS_STATUS);
  // Replaces the old code, which is refused from now on, and restarts the full lifetime. The
  // target stays the one the process was created for.
  process.code = newCode();
  process.expires = now + codeLifetime;
  lastCodes_[process.target] = process.code;
  if (codeObserver_) codeObserver_(process.target, process.code);
  return R::success(Response{"SENT", "A new code was sent."});
}

VERIKOResult<NFCInfo> VerikoBackend::readChip(const SubjectCreate& subject,
                                              const std::optional<std::string>& accessKey) {
  using R = VERIKOResult<NFCInfo>;
  std::lock_guard lock(mutex_);
  if (!subjects_.count(subject.subject_id)) return R::failure(VERIKOError::SUBJECT_NOT_FOUND);
  if (!chip_) return R::failure(VERIKOError::NFC_TAG_NOT_FOUND);
  if (!accessKey) return R::failure(VERIKOError::MRZ_DATA_MISSING);
  // The chip answers only to the key derived from its own zone, as basic access control does.
  std::string expected = chipAccessKey(chip_->documentNumber, chip_->birthDate, chip_->expiryDate);
  if (*accessKey != expected) return R::failure(VERIKOError::NFC_ACCESS_DENIED);
  // A citizen card is known by its 12-digit number, which its zone shortens.
  const NFCInfo& contents = chip_->contents;
  const bool passport = contents.documentType == DocumentType::PASSPORT;
  // A passport, or a card without a personal number, is recorded under the number from the chip's
  // zone. Nothing is recorded unless the access key matched.
  recordDocument(subject.subject_id,
                 passport || contents.personal_number.empty() ? chip_->documentNumber : contents.personal_number,
                 contents.documentType, contents.full_name);
  return R::success(contents);
}

VERIKOResult<FaceResult> VerikoBackend::checkFace(const SubjectCreate& subject, FaceMethod method,
                                                  const std::string& cardNo, bool hasOriginalFrame) {
  using R = VERIKOResult<FaceResult>;
  FaceOutcome outcome;
  std::string subjectID = subject.subject_id;
  {
    std::lock_guard lock(mutex_);
    // A known owner's check names no subject: the document number finds it.
    if (subjectID.empty())
      for (const auto& identity : identities_)
        if (!cardNo.empty() && (identity.cardNumber == cardNo || identity.passportNumber == cardNo))
          subjectID = identity.subjectID;
    // Also the end for a check that names no subject and whose document number is empty or
    // unknown.
    if (!subjects_.count(subjectID)) return R::failure(VERIKOError::SUBJECT_NOT_FOUND);
    outcome = face_;
    if (method == FaceMethod::VERIFY || method == FaceMethod::KYC) {
      // The face is matched against the document's portrait: without a known document there is
      // nothing to match. A match proves the subject's document.
      std::optional<DocumentType> matched;
      for (const auto& identity : identities_) {
        // Without this an empty number would match an identity that lacks a card or passport
        // number.
        if (cardNo.empty()) break;
        if (identity.cardNumber == cardNo) matched = DocumentType::CITIZEN_CARD;
        if (identity.passportNumber == cardNo) matched = DocumentType::PASSPORT;
      }
      // A document on the reader counts even if no identity holds its number yet, by either the
      // personal number or the number in its zone.
      if (!matched && chip_ && !cardNo.empty() &&
          (chip_->contents.personal_number == cardNo || chip_->documentNumber == cardNo))
        matched = chip_->contents.documentType;
      if (!matched) return R::failure(VERIKOError::FACE_MATCHING_FAIL);
      // Recorded before the token is issued below, so the token names the document. A scripted
      // failure proves nothing and leaves the subject unchanged.
      if (!outcome.error) recordDocument(subjectID, cardNo, *matched);
    }
    if (method == FaceMethod::KYC_NON_CHIP && !hasOriginalFrame) return R::failure(VERIKOError::FACE_MATCHING_FAIL);
  }
  // Comes after the checks above, so an unknown subject or document is reported ahead of the
  // scripted error.
  if (outcome.error) return R::failure(*outcome.error);
  FaceResult result;
  result.faceImageList = outcome.faceImages;
  result.verification_result.final_result.claim_sources.JWT = issueToken(subjectID, "face", rawValue(method));
  return R::success(result);
}
