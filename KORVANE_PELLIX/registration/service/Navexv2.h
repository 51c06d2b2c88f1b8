#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/registration/service/FieldLock.h"
#include "KORVANE_PELLIX/registration/service/VEXAPassportData.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

class UIViewController;

/// The chip road of registration: the identity lookup at the eKYC framework's identity service,
/// what the road has learnt so far (one shared record), the face-support flag of the owner's
/// document, and the two signing-service calls of the road: the owner existence check and the
/// owner registration with the evidence the verification sessions obtained.
///
/// The framework's and the sessions' queues write the fields while screens read them on main:
/// each is read and written whole through its accessor, behind the object's one mutex.
class Navexv2 : public std::enable_shared_from_this<Navexv2> {
 public:
  static std::shared_ptr<Navexv2> shared();
  explicit Navexv2(std::string uuidDevice);

  const std::string uuidDevice;  // the device's vendor identifier, as text ("" without one)
  const std::string supportKey = "Identity-Authenticate-Scanner-Support";

  std::optional<FaceResult> faceAuthResult() const;
  void setFaceAuthResult(std::optional<FaceResult> result);
  /// The last successful identity lookup and its personal information.
  std::optional<eIdentitySubjectGetResponse> eIdSubject() const;
  void setEIdSubject(std::optional<eIdentitySubjectGetResponse> subject);
  std::optional<PersonalInfomation> personal_info() const;
  void setPersonal_info(std::optional<PersonalInfomation> info);
  /// true: the identity service knows the document; false: it said the number is unknown;
  /// nothing: not looked up, or the lookup failed otherwise. Picks the verification session.
  std::optional<bool> isExistCard() const;
  void setIsExistCard(std::optional<bool> exists);
  /// The code screens' countdown interval (60).
  int counter() const;
  void setCounter(int counter);
  /// The document number of the last lookup.
  std::string cardNumber() const;
  void setCardNumber(std::string number);
  /// The e-mail address and mobile number the identity service holds ("" for none).
  std::string email() const;
  void setEmail(std::string email);
  std::string phone() const;
  void setPhone(std::string phone);
  bool isPassport() const;
  void setIsPassport(bool isPassport);
  bool isAvailabelNFC() const;
  void setIsAvailabelNFC(bool available);
  std::string navigationTitle() const;
  void setNavigationTitle(std::string title);
  std::string authorizeFaceTitle() const;
  void setAuthorizeFaceTitle(std::string title);
  /// The owner turned from the chip to the photographs in this process.
  bool isCannotNFC() const;
  void setIsCannotNFC(bool cannot);

  /// Forgets the lookup (the face result, the subject, `isExistCard`, the number, e-mail and
  /// phone) and resets both verification sessions; the road's settings stay.
  void reset();

  /// (the chip data, none) for a citizen card; (none, the passport record) for a passport.
  std::pair<std::optional<NFCInfo>, std::optional<VEXAPassportData>> passportData(const NFCInfo& from) const;

  /// The face-support flag: the user-defaults Boolean under `uuidDevice` + "-" + `supportKey`,
  /// true when the owner's identity document supports face verification; false when never set.
  bool supportsFaceCheck() const;
  /// Writes that flag: true once the identity service found the owner's "PASSPORT" or
  /// "CITIZENCARD" by `number`, false when the lookup fails or for any other `kind`. The lookup
  /// completes on the framework's queue; the flag is safe to write from there.
  void checkSupportAuthFace(const std::string& number, const std::string& kind);

  /// Looks the document up (a passport while `isPassport`, else a citizen card) and answers on
  /// the framework's queue: true when found (the update session gets its subject and whether it
  /// has a phone and an e-mail address), false when the service says the number is unknown, and
  /// nothing for any other failure.
  void getIdentity(const std::string& cardNumber, Completion<std::optional<bool>> completion);

  /// "/owners/checkExist" by owner name and/or identification ("PASSPORT" while `isPassport`,
  /// else "CITIZENCARD"), no client identifier, on the platform's trust. A reply's bytes answer
  /// on main with `screen`'s spinner hidden; without them, nothing answers on the session's
  /// queue (a transport failure also shows the server-failure toast on `screen`). The caller
  /// decodes the reply. Without a configuration nothing is sent and nothing answers.
  void checkExist(const std::shared_ptr<UIViewController>& screen, const std::optional<std::string>& username,
                  const std::optional<std::string>& identification, Completion<std::optional<Data>> completion);

  /// "/owners/registration" with the evidence of the session `isExistCard` picks ("" when it
  /// holds none), on the platform's trust, answered on the session's queue: (true, object) for a
  /// reply object, (false, {"error": why}) for a reply that is no JSON object, (false, {}) for a
  /// transport failure. Nothing is sent, and nothing answers, before a lookup settled
  /// `isExistCard` or without a configuration.
  void registerOwner(const std::string& username, const std::string& handSignature, bool registerTrialCert,
                     Completion<bool, JSON> completion);

 private:
  FieldLock fields_;  // guards every field below
  std::optional<FaceResult> faceAuthResult_;
  std::optional<eIdentitySubjectGetResponse> eIdSubject_;
  std::optional<PersonalInfomation> personal_info_;
  std::optional<bool> isExistCard_;
  int counter_ = 60;
  std::string cardNumber_;
  std::string email_;
  std::string phone_;
  bool isPassport_ = false;
  bool isAvailabelNFC_ = true;
  std::string navigationTitle_;
  std::string authorizeFaceTitle_;
  bool isCannotNFC_ = false;
};
