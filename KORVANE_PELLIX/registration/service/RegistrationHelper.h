#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "KORVANE_PELLIX/registration/service/FieldLock.h"
#include "KORVANE_PELLIX/registration/service/RsspDocumentType.h"
#include "KORVANE_PELLIX/registration/service/VEXARegisterSelectedType.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NSError.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UIImage;
struct ServiceOutcome;

/// The client of the registration service on the photo road (document photographs instead of
/// the chip), and the capture state the photo-road screens hand to each other.
///
/// Every call goes out pinned, with this client as its session's delegate, on a session of its
/// own (60-second time-outs, waiting for connectivity), and answers on the session's queue:
/// callers move to main before they touch a screen. Nothing starts offline: without a network
/// nothing is sent and nothing answers (the screens' spinner shows the no-internet message).
/// A call that cannot be sent (no configuration, a request that does not sign) answers nothing
/// either. No bearer token goes with any of them.
///
/// Screens read the fields on main while replies write them on the session's queue: each is
/// read and written whole through its accessor, behind the object's one mutex.
class RegistrationHelper : public PinningSSLDelegate, public std::enable_shared_from_this<RegistrationHelper> {
 public:
  static std::shared_ptr<RegistrationHelper> shared();
  RegistrationHelper();

  const std::string url_registration_init;
  const std::string url_registration_resendOTP;
  const std::string url_registration_verify;
  const std::string url_registration_finalize;
  const std::string url_checkExist;

  /// The e-mail address and MSISDN of the last initialise the service accepted (code 0).
  std::string email() const;
  std::string phone() const;
  /// The "responseID" of the accepted verify reply, as the code screen keeps it.
  std::string requestVerifiID() const;
  void setRequestVerifiID(std::string id);
  std::optional<OcrInfo> ocrInfo() const;
  void setOcrInfo(std::optional<OcrInfo> info);
  std::optional<OCRType> ocrDocumentType() const;
  void setOcrDocumentType(std::optional<OCRType> type);
  RsspDocumentType rsspDocumentType() const;
  void setRsspDocumentType(RsspDocumentType type);
  VEXARegisterSelectedType registerSelectedDocType() const;
  void setRegisterSelectedDocType(VEXARegisterSelectedType type);
  std::shared_ptr<UIImage> frontImage() const;
  void setFrontImage(std::shared_ptr<UIImage> image);
  std::shared_ptr<UIImage> backImage() const;
  void setBackImage(std::shared_ptr<UIImage> image);
  std::shared_ptr<UIImage> portraitImage() const;
  void setPortraitImage(std::shared_ptr<UIImage> image);
  std::string navigationTitle() const;
  void setNavigationTitle(std::string title);

  /// (code, reply, HTTP status of a response that came with a transport error, that error).
  using InitializeCallback =
      std::function<void(int64_t code, JSON reply, std::optional<int> httpStatus, std::optional<NSError> error)>;
  /// "/registrations/initialize" for `msisdn` and `email`, "requestID" after one blank. It may
  /// answer twice: (-1, {}, status, error) when a response came with a transport error, then
  /// (code, reply) for a reply object with an integer "error"; code 0 keeps `email` and `msisdn`
  /// (after the callback). A reply without such an object answers nothing more.
  void registrationInitialize(const std::string& msisdn, const std::string& email, InitializeCallback completion);
  /// "/registrations/reSendOTP" with the caller's "requestID": (code, reply) for a reply object
  /// with an integer "error"; nothing otherwise.
  void registrationResendOTP(const std::string& requestID, Completion<int64_t, JSON> completion);
  /// "/registrations/verify" with the caller's "requestID" and `otp`, as the resend answers.
  void registrationVerify(const std::string& requestID, const std::string& otp, Completion<int64_t, JSON> completion);
  /// (success, reply) once per condition that holds, in this order: (false, {}) for a transport
  /// error, (false, {}) for an HTTP status outside 200...299, (true, reply) for a reply object.
  /// A refusal with a JSON body therefore answers (false, {}) and then (true, reply).
  using FinalizeCallback = std::function<void(bool success, JSON reply)>;
  /// "/registrations/finalize" with `body` exactly as given: this client adds nothing.
  void registrationFinalize(const JSON& body, FinalizeCallback completion);
  /// "/owners/checkExist" by owner name and/or identification (its "identificationType" from
  /// `rsspDocumentType`, "" for the kinds the check has no name for), with the vendor identifier
  /// as "X-Client-UUID". Hides the spinner of the key window's top screen on main first, then
  /// answers a reply object; for anything else (no reply, no JSON object) nothing, and that top
  /// screen shows the server-connection failure.
  void checkExist(const std::optional<std::string>& username, const std::optional<std::string>& identification,
                  Completion<JSON> completion);

 private:
  /// Sends `body` as the registration calls do; false, with nothing sent, offline.
  bool send(std::string_view path, const JSON& body, bool existenceCheck, std::function<void(ServiceOutcome)> handler);
  void storeContact(std::string email, std::string phone);

  FieldLock fields_;  // guards every field below
  std::string email_;
  std::string phone_;
  std::string requestVerifiID_;
  std::optional<OcrInfo> ocrInfo_;
  std::optional<OCRType> ocrDocumentType_;
  RsspDocumentType rsspDocumentType_ = RsspDocumentType::unkown;
  VEXARegisterSelectedType registerSelectedDocType_ = VEXARegisterSelectedType::noneSelected;
  std::shared_ptr<UIImage> frontImage_;
  std::shared_ptr<UIImage> backImage_;
  std::shared_ptr<UIImage> portraitImage_;
  std::string navigationTitle_;
};
