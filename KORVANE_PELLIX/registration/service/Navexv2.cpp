/*
 * Keeps what the chip flow learns about one person behind a lock, and makes the identity and owner
 * calls around it. A lookup through getIdentity comes first: it settles whether the person is
 * known and, if so, fills the contact fields here and hands the subject to IdentityUpdate.
 * registerOwner later reads that outcome to choose which session's token goes out as evidence. The
 * identity lookups go straight to the framework, while checkExist and registerOwner go through
 * callService and need a configuration.
 */
#include "KORVANE_PELLIX/registration/service/Navexv2.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoICAO.h"

namespace {

constexpr char kSource[] = "KORVANE_PELLIX/registration/service/Navexv2 ";
constexpr char kCheckExistPath[] = "/owners/checkExist";
constexpr char kRegistrationPath[] = "/owners/registration";
// In seconds, used for both time limits of the service calls.
constexpr TimeInterval kTimeout = 60;

/// The configuration is read afresh for each call; without one nothing goes out.
bool hasConfiguration() {
  // Only the presence of the configuration matters here; the loaded value itself is dropped.
  if (RsspAPI::loadAWSV4Info()) return true;
  log("Invalid Awsv4", LogLevel::error);
  return false;
}

}  // namespace

std::shared_ptr<Navexv2> Navexv2::shared() {
  // The vendor identifier is optional on the platform, hence the fallback. It is read once, when
  // the record is first built, and becomes part of the key under which face support is stored.
  return Environment::current().shared<Navexv2>(
      [] { return std::make_shared<Navexv2>(Environment::current().device().identifierForVendor.value_or("")); });
}

Navexv2::Navexv2(std::string uuidDevice) : uuidDevice(std::move(uuidDevice)) {}

// Each accessor copies a whole value in or out under the lock. Two calls in a row take the lock
// twice, so fields that must change together belong in one update.
std::optional<FaceResult> Navexv2::faceAuthResult() const { return fields_.read(faceAuthResult_); }
void Navexv2::setFaceAuthResult(std::optional<FaceResult> result) { fields_.write(faceAuthResult_, std::move(result)); }
std::optional<eIdentitySubjectGetResponse> Navexv2::eIdSubject() const { return fields_.read(eIdSubject_); }
void Navexv2::setEIdSubject(std::optional<eIdentitySubjectGetResponse> subject) {
  fields_.write(eIdSubject_, std::move(subject));
}
std::optional<PersonalInfomation> Navexv2::personal_info() const { return fields_.read(personal_info_); }
void Navexv2::setPersonal_info(std::optional<PersonalInfomation> info) {
  fields_.write(personal_info_, std::move(info));
}
// Has three states: nothing while no lookup has given a clear answer, false when the service does
// not know the number, true when it does. registerOwner refuses to send in the first state.
std::optional<bool> Navexv2::isExistCard() const { return fields_.read(isExistCard_); }
void Navexv2::setIsExistCard(std::optional<bool> exists) { fields_.write(isExistCard_, std::move(exists)); }
int Navexv2::counter() const { return fields_.read(counter_); }
void Navexv2::setCounter(int counter) { fields_.write(counter_, std::move(counter)); }
std::string Navexv2::cardNumber() const { return fields_.read(cardNumber_); }
void Navexv2::setCardNumber(std::string number) { fields_.write(cardNumber_, std::move(number)); }
std::string Navexv2::email() const { return fields_.read(email_); }
void Navexv2::setEmail(std::string email) { fields_.write(email_, std::move(email)); }
std::string Navexv2::phone() const { return fields_.read(phone_); }
void Navexv2::setPhone(std::string phone) { fields_.write(phone_, std::move(phone)); }
bool Navexv2::isPassport() const { return fields_.read(isPassport_); }
void Navexv2::setIsPassport(bool isPassport) { fields_.write(isPassport_, std::move(isPassport)); }
bool Navexv2::isAvailabelNFC() const { return fields_.read(isAvailabelNFC_); }
void Navexv2::setIsAvailabelNFC(bool available) { fields_.write(isAvailabelNFC_, std::move(available)); }
std::string Navexv2::navigationTitle() const { return fields_.read(navigationTitle_); }
void Navexv2::setNavigationTitle(std::string title) { fields_.write(navigationTitle_, std::move(title)); }
std::string Navexv2::authorizeFaceTitle() const { return fields_.read(authorizeFaceTitle_); }
void Navexv2::setAuthorizeFaceTitle(std::string title) { fields_.write(authorizeFaceTitle_, std::move(title)); }
bool Navexv2::isCannotNFC() const { return fields_.read(isCannotNFC_); }
void Navexv2::setIsCannotNFC(bool cannot) { fields_.write(isCannotNFC_, std::move(cannot)); }

// Empties the person's data only. The counter, the passport choice, both NFC flags and the two
// titles keep their values, so a caller that wants those changed must set them itself.
void Navexv2::reset() {
  fields_.update([this] {
    faceAuthResult_.reset();
    eIdSubject_.reset();
    personal_info_.reset();
    isExistCard_.reset();
    cardNumber_.clear();
    email_.clear();
    phone_.clear();
  });
  // The sessions are reset after this record's lock is released, so it is not held while they take
  // theirs.
  IdentityCreate::shared()->reset();
  IdentityUpdate::shared()->reset();
}

// At most one side of the pair is filled: a citizen card comes back unchanged on the left, a
// passport is copied field by field into the right.
std::pair<std::optional<NFCInfo>, std::optional<VEXAPassportData>> Navexv2::passportData(const NFCInfo& from) const {
  switch (from.documentType) {
    case DocumentType::CITIZEN_CARD: return {from, std::nullopt};
    case DocumentType::PASSPORT: {
      VEXAPassportData passport;
      // Fixed text, not read from the chip; the chip's own value goes into nationality.
      passport.country = "VIỆT NAM";
      passport.mrz = from.mrz;
      passport.dob = from.dob;
      passport.docNum = from.documentNumber;
      passport.doi = from.doi;
      passport.doe = from.doe;
      passport.faceBase = from.faceImageBase64;
      passport.name = from.full_name;
      passport.gender = from.gender;
      passport.nationality = from.nationality;
      passport.personalNumber = from.personal_number;
      passport.placeOfBirth = from.placeOfBirth;
      passport.docType = localizedText("text.method.biometric.passport");
      return {std::nullopt, passport};
    }
  }
  // Reached only when documentType holds a value outside the two cases; both sides are then empty.
  return {std::nullopt, std::nullopt};
}

// The key must be built exactly as in checkSupportAuthFace, which writes it. Before the first
// check there is no entry, and UserDefaults answers false for a missing one.
bool Navexv2::supportsFaceCheck() const { return UserDefaults::standard().boolValue(uuidDevice + "-" + supportKey); }

void Navexv2::checkSupportAuthFace(const std::string& number, const std::string& kind) {
  const std::string key = uuidDevice + "-" + supportKey;
  // Any other kind stores false at once without a lookup, so a true left by an earlier document
  // does not linger.
  if (kind != "PASSPORT" && kind != "CITIZENCARD") return UserDefaults::standard().set(false, key);
  const bool passport = kind == "PASSPORT";
  // The number's position tells the framework what it is: first for a citizen card, second for a
  // passport, with the other left empty. The callback captures just the key, so it can store its
  // result without this object.
  VerikoICAO::getIdentity(passport ? "" : number, passport ? number : "", "", "",
                          [key](VERIKOResult<eIdentitySubjectGetResponse> result) {
                            if (!result.isSuccess())
                              log("checkSupportAuthFace error: " + printedName(result.error()), LogLevel::error);
                            // Every failure is stored as false, whatever its cause, and overwrites
                            // an earlier true.
                            UserDefaults::standard().set(result.isSuccess(), key);
                          });
}

void Navexv2::getIdentity(const std::string& cardNumber, Completion<std::optional<bool>> completion) {
  // Stored before the request goes out, so the number stays on record even when the lookup fails.
  setCardNumber(cardNumber);
  // Read once and captured, so the request and the reading of its error agree on the document even
  // if the flag changes meanwhile. Callers must therefore set isPassport before the lookup.
  const bool passport = isPassport();
  log(std::string(kSource) + "getIdentity start with passport = " + (passport ? "true" : "false"), LogLevel::info);
  auto held = std::make_shared<Completion<std::optional<bool>>>(std::move(completion));
  VerikoICAO::getIdentity(
      passport ? "" : cardNumber, passport ? cardNumber : "", "", "",
      [weak = weakSelf(this), passport, held](VERIKOResult<eIdentitySubjectGetResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon("the chip road's record has gone");
        if (!result.isSuccess()) {
          // Cleared first, so a failed lookup cannot leave the answer for an earlier number
          // standing; it becomes false again only for the error that means unknown.
          self->setIsExistCard(std::nullopt);
          log(std::string(kSource) + "getIdentity " + printedName(result.error()), LogLevel::error);
          // Which error means unknown depends on the document. For a passport,
          // PASSPORT_NUMBER_NO_EXISTED gives false, but IDENTITY_CARD_NUMBER_NO_EXISTED counts as
          // a failed lookup and gives nothing.
          const VERIKOError unknown =
              passport ? VERIKOError::PASSPORT_NUMBER_NO_EXISTED : VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED;
          if (result.error() != unknown) return (*held)(std::nullopt);
          self->setIsExistCard(false);
          return (*held)(false);
        }
        const PersonalInfomation& info = result.value().personal_informations;
        self->setEIdSubject(result.value());
        self->setPersonal_info(info);
        self->setIsExistCard(true);
        auto update = IdentityUpdate::shared();
        // The update session's methods do nothing useful without a subject, so it is handed over
        // before the completion lets the caller go on.
        update->setSubjectCreate(SubjectCreate(info.subject_id));
        // The flag is derived from the text: an empty mobile gives false here and an empty phone
        // in this record. The e-mail address below is treated the same way.
        update->setIsExistPhone(!info.mobile.empty());
        self->setPhone(info.mobile);
        update->setIsExistEmail(!info.email.empty());
        self->setEmail(info.email);
        if (passport)
          for (const std::string* value : {&info.subject_id, &info.mobile, &info.email, &info.personal_number})
            if (!value->empty()) log(std::string(kSource) + "getIdentity " + *value, LogLevel::result);
        (*held)(true);
      });
}

void Navexv2::checkExist(const std::shared_ptr<UIViewController>& screen, const std::optional<std::string>& username,
                         const std::optional<std::string>& identification, Completion<std::optional<Data>> completion) {
  if (!hasConfiguration()) return completion.abandon("no configuration: nothing sent");
  JSON members = JSON::object();
  // Members are added only for the arguments given, so a call with just a username sends no
  // identification pair.
  if (username) members["username"] = *username;
  if (identification) {
    members["identificationType"] = isPassport() ? "PASSPORT" : "CITIZENCARD";
    members["identification"] = *identification;
  }
  // Held weakly so that a pending request does not keep a closed screen alive; each use locks it
  // again.
  std::weak_ptr<UIViewController> weakScreen = screen;
  callService(
      kCheckExistPath, serviceBody(std::move(members)), ServiceAuth::withoutToken(), ServiceTrust::platformDefault(),
      Completion<ServiceOutcome>("Navexv2 checkExist",
                                 [weakScreen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                   if (outcome.kind == ServiceOutcome::Kind::notSent)
                                     return completion.abandon("not sent: " + outcome.notSentReason);
                                   if (outcome.data) {
                                     auto held =
                                         std::make_shared<Completion<std::optional<Data>>>(std::move(completion));
                                     // Data and completion move into shared holders because the
                                     // block queued to main may be copied. The completion is empty
                                     // from here on, so the return after the block must stay, or
                                     // the call at the end would use a moved-from object.
                                     auto data = std::make_shared<Data>(std::move(*outcome.data));
                                     // The spinner is hidden before the answer is given, both on
                                     // main, so the caller can move to another screen straight
                                     // away.
                                     DispatchQueue::main().async([weakScreen, held, data] {
                                       if (auto screen = weakScreen.lock()) hideSpinner(*screen);
                                       (*held)(std::move(*data));
                                     });
                                     return;
                                   }
                                   if (outcome.transportError) {
                                     const std::string why = outcome.transportError->description();
                                     // The failure is shown on main, while the final completion
                                     // runs on the queue this callback is on and does not wait for
                                     // it. A caller that touches views on an empty answer has to
                                     // go to main itself.
                                     DispatchQueue::main().async([weakScreen, why] {
                                       if (auto screen = weakScreen.lock()) {
                                         hideSpinner(*screen);
                                         showServerFailure(*screen, 0);
                                       }
                                       log(std::string(kSource) + "checkExist " + why, LogLevel::error);
                                     });
                                   }
                                   // Also the end for an outcome with neither data nor a transport
                                   // error.
                                   completion(std::nullopt);
                                 }),
      ServiceSession::onSessionQueue(kTimeout, kTimeout));
}

void Navexv2::registerOwner(const std::string& username, const std::string& handSignature, bool registerTrialCert,
                            Completion<bool, JSON> completion) {
  if (!hasConfiguration()) return completion.abandon("no configuration: nothing sent");
  // Copied once, so the check and the choice of token below rest on the same value.
  const auto known = isExistCard();
  if (!known) return completion.abandon("no identity lookup yet: nothing sent");
  // A known person's evidence is the update session's token, a new person's the create session's.
  // With isExistCard true, the token comes from the last face check or accepted code in
  // IdentityUpdate.
  const std::optional<std::string> evidence =
      *known ? IdentityUpdate::shared()->jwt() : IdentityCreate::shared()->jwt();
  JSON body{{"username", username},
            {"identityEvidence", evidence.value_or("")},
            {"handSignature", handSignature},
            {"registerTrialCert", registerTrialCert}};
  callService(kRegistrationPath, body, ServiceAuth::withoutToken(), ServiceTrust::platformDefault(),
              Completion<ServiceOutcome>("Navexv2 registerOwner",
                                         [completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (outcome.kind == ServiceOutcome::Kind::notSent)
                                             return completion.abandon("not sent: " + outcome.notSentReason);
                                           // The two failures differ in their second value: an
                                           // empty object when the transport failed, an object
                                           // with an error member when a reply came but was no
                                           // JSON object.
                                           if (outcome.transportError) return completion(false, JSON::object());
                                           // True says only that a JSON object arrived; whether
                                           // the service accepted the registration has to be read
                                           // from its members.
                                           if (outcome.reply) return completion(true, std::move(*outcome.reply));
                                           // Valid JSON that is no object is refused as a parse
                                           // failure is: neither is a reply.
                                           completion(false, JSON{{"error", "The reply is no JSON object"}});
                                         }),
              ServiceSession::onSessionQueue(kTimeout, kTimeout));
}
