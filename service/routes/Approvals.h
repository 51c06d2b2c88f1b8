#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// What the approval paths share ("/requests/*", "/credentials/approve",
// "/credentials/sendAuthorizeKeySignature"): the "responseID" ledger that ties a later call to
// the reply it answers, the SIM PINs, and what a test sets up as the relying party or the
// certificate authority.

/// What a "responseID" answers. A request's details reply and a credential's approval input
/// give one for the approval ("approve"); an approval answered 3243 gives a new one for the
/// authorize-key signature ("authorizeKey"). The newest of a target replaces the ones before.
struct Approval {
  std::string responseID;
  std::string kind;    // "request" or "credential"
  std::string target;  // the request's transactionID or the credential's identifier
  std::string stage;   // "approve" or "authorizeKey"
  std::string owner;
  std::string device;
  std::string iccid;          // "" for a key the service holds
  std::string type;           // the request's type; "" for a credential
  bool assignKey = false;     // an "assignKeyData" challenge goes with the approval
  bool authorizeKey = false;  // accepted, the approval asks for the authorize-key signature first
  int certificates = 0;       // certificates issued once the credential or request is approved
};

/// The stand-in's own codes for an approval that cannot be answered as sent, and the service's
/// code that asks for the authorize-key signature first.
namespace approvalCode {
inline constexpr int notFound = 3901;  // unknown, another owner's, in another cluster, or stale
inline constexpr int expired = 3902;
inline constexpr int badSignature = 3903;
inline constexpr int wrongCode = 3904;
inline constexpr int notPending = 3905;
inline constexpr int wrongSimPin = 3906;
inline constexpr int wrongAttributes = 3907;
inline constexpr int wrongEvidence = 3908;  // a face-checked request without good evidence
inline constexpr int authorizeKey = 3243;
}  // namespace approvalCode

/// The tables of the approval paths; each area calls it when it adds its routes.
void prepareApprovalTables(StandIn& standIn);

/// Records `approval` under a fresh "responseID" (which it returns), in place of every earlier
/// one of the same target and stage, whose challenges go with them.
std::string recordApproval(StandIn& standIn, Approval approval);
std::optional<Approval> findApproval(StandIn& standIn, const std::string& responseID);
/// The approval is answered: its row and its challenges go.
void closeApproval(StandIn& standIn, const std::string& responseID);

/// Nothing when the body's "authSignature", and "assignKeySignature" for an approval with a key
/// assignment, are the registered key's signatures over the approval's challenges; else 3903.
std::optional<Reply> signatureRefusal(StandIn& standIn, const Approval& approval, const JSON& body);

/// The approval is accepted: its challenges are spent and, with `spendDeviceCode`, the device's
/// code too (the reply carries the next "otpEncrypted"). An approval that asks for the
/// authorize-key signature answers 3243 with "authorizeKeyData" and a new "responseID"; any
/// other is settled (a request CONFIRMED, a credential APPROVED) and `settled` may add members
/// to its success.
Reply acceptApproval(StandIn& standIn, const Approval& approval, bool spendDeviceCode,
                     const std::function<void(JSON&)>& settled = {});
/// The target is approved: a request CONFIRMED, a credential APPROVED.
void settleApproval(StandIn& standIn, const Approval& approval);

/// The request types whose confirmation approves a credential ("assignKeyData" too).
bool isCredentialType(const std::string& type);

/// The member of `object` when it has that type; `fallback` otherwise. Never throws.
std::string stringOr(const JSON& object, const std::string& key, const std::string& fallback = "");
bool boolOr(const JSON& object, const std::string& key, bool fallback);
int64_t integerOr(const JSON& object, const std::string& key, int64_t fallback);

/// `seconds` since 1970 as the service writes its times: "yyyyMMddHHmmss" in UTC.
std::string serviceTimestamp(double seconds);

/// Whether "requestID" is the request identifier after exactly one blank.
bool hasOneLeadingBlank(const JSON& body);

/// How a path sends "requestID": the request identifier after one blank, the identifier alone,
/// or a first step's response identifier (any text).
enum class RequestIDShape { leadingBlank, plain, responseID };
/// Nothing when the body's "requestID" has `shape`; else the refusal (9400, HTTP 400).
std::optional<Reply> requestIDRefusal(const Call& call, RequestIDShape shape);

/// The PIN of the PKI SIM `iccid`, which the service checks "pkiSimPin" against (kept hashed).
void setSimPin(StandIn& standIn, const std::string& iccid, const std::string& pin);
bool simPinMatches(StandIn& standIn, const std::string& iccid, const std::string& pin);

/// A credential waiting for its owner's approval on the device, as an add or upgrade leaves it.
struct CredentialSpec {
  std::string owner;
  std::string iccid;          // "": the service holds the key
  bool assignKey = true;      // "assignKeyData" comes with "authData"
  bool authorizeKey = false;  // the approval is answered 3243 first
  int certificates = 2;
};
struct PendingCredential {
  std::string id;
  /// What the confirmation screen holds: "responseID", "authData", "assignKeyData" (with
  /// `assignKey`) and "iccid" (with an ICCID).
  JSON input;
};
/// Makes the credential, PENDING; nothing for an owner without an activated device.
std::optional<PendingCredential> makePendingCredential(StandIn& standIn, const CredentialSpec& spec);
/// "PENDING" or "APPROVED"; nothing for an unknown credential.
std::optional<std::string> credentialState(StandIn& standIn, const std::string& id);

/// What an activation code of a certificate authority adds for its owner: a credential waiting
/// for the owner's approval on the device, and the certificate it issues then. The subject,
/// issuer and alternative names are as the reply gives them ({attribute: [texts]}).
struct CredentialCodeSpec {
  std::string owner;
  std::string authority = "STANDIN-CA";
  std::string iccid;  // "": the service holds the key; else the code is the SIM's
  bool authorizeKey = false;
  int certificates = 1;
  JSON subject = JSON{{"UID", JSON::array({"CMND:012345678"})},
                      {"CN", JSON::array({"Nguyen Van An"})},
                      {"OU", JSON::array({"Personal", "Remote signing"})},
                      {"O", JSON::array({"Stand-in Customers"})},
                      {"C", JSON::array({"VN"})}};
  JSON issuer = JSON{{"CN", JSON::array({"Stand-in Signing CA"})},
                     {"O", JSON::array({"KORVANE_PELLIX service stand-in"})},
                     {"C", JSON::array({"VN"})}};
  std::string profileName = "PERSONAL.1Y";
  std::string profileDescription = "Personal signing, one year";
  int64_t duration = 365;
  JSON subjectAlternativeName = JSON{{"emails", JSON::array({"an.nguyen@example.vn"})}};
};
/// Sends `spec.owner` a fresh code of `spec.authority` to the outbox, under the kind
/// "credentialActivation:" + the authority and by the rule of the kind "credentialActivation"
/// (`setCodeRule`; six digits by default), and keeps what it adds, in place of the code before.
/// Accepted by "/credentials/sendActivationCode", the credential waits for its approval; once
/// approved it lists as "valid" with its issued certificate. The code; nothing while the resend
/// delay runs.
std::optional<std::string> issueCredentialCode(StandIn& standIn, const CredentialCodeSpec& spec);
/// The list "/systems/getCertificateAuthorities" answers from now on, as it is (one authority,
/// "STANDIN-CA", until a test sets one).
void setCertificateAuthorities(StandIn& standIn, const JSON& authorities);
JSON certificateAuthorityList(StandIn& standIn);
/// The profiles "/systems/getSigningProfiles" answers from now on, as they are ("CUSTOM_PROFILE"
/// and "UNLIMITED" until set), and those the upgrade and renewal requests accept.
void setSigningProfiles(StandIn& standIn, const JSON& profiles);
JSON signingProfiles(StandIn& standIn);
/// The profiles "/systems/getCertificateProfiles" answers for `authority` from now on, as they
/// are (two of the type "PERSONAL" and one "ORGANIZATION" for an authority not set).
void setCertificateProfiles(StandIn& standIn, const std::string& authority, const JSON& profiles);
JSON certificateProfiles(StandIn& standIn, const std::string& authority);

/// How the service answers a credential's upgrade or renewal once its response is signed.
struct UpgradeSwitches {
  bool authorizeKey = false;  // 3243 first: the authorize-key signature issues the certificates
  bool payFirst = false;      // 3063: a CONFIRMED order to pay, nothing issued
  int certificates = 1;
};
/// The switches of credential `credentialID` from now on (none set: issued at once, one
/// certificate).
void setUpgradeSwitches(StandIn& standIn, int64_t credentialID, const UpgradeSwitches& switches);
/// The profiles "/credentials/upgrade/initialize" offers from now on, as they are (two with a
/// description and one without until set).
void setUpgradeProfiles(StandIn& standIn, const JSON& profiles);
/// What an accepted upgrade or renewal request asked for: the certificate profile, the signing
/// profile and "signingProfileValue" as it arrived (none when not sent); nothing before one.
struct UpgradeAsked {
  std::string path;
  std::string certificateProfile;
  std::string signingProfile;
  std::optional<std::string> signingProfileValue;
};
std::optional<UpgradeAsked> lastUpgradeAsked(StandIn& standIn, int64_t credentialID);
/// The credential's certificate profile name as its information now shows it.
std::string credentialProfile(StandIn& standIn, int64_t credentialID);

/// A credential the owner holds, as the credential paths show it: its list entry, its
/// information, its activation on the device. The certificate is minted by an authority named
/// `issuerName` with `subject` and `san`; the list entry's DN texts are given as they are.
struct CredentialSeed {
  std::string owner;
  std::string status = "valid";
  std::string authMode = "IMPLICIT/DORV";
  /// "kakChanged" of the list: a Boolean, any other value (1), or null for none sent. The
  /// activation sets it true.
  JSON kakChanged = true;
  /// The list entry's "subjectDN" and "issuerDN"; none sent when not given.
  std::optional<std::string> subjectDN = "CN=Credential Owner,O=KORVANE_PELLIX service stand-in";
  std::optional<std::string> issuerDN = "CN=Stand-in Signing CA,O=KORVANE_PELLIX service stand-in";
  /// The certificate's subject in order (see `LeafRequest::subject`), and its issuer's name.
  std::vector<std::pair<std::string, std::string>> subject{{"CN", "Credential Owner"}};
  std::string issuerName = "Stand-in Signing CA";
  bool withCertificate = true;
  /// The certificate's CRL distribution points and authority-information access.
  std::vector<std::string> crlURIs{"http://crl.standin.test/signing.crl"};
  std::vector<std::string> caIssuerURIs{"http://ca.standin.test/signing.cer"};
  std::vector<std::string> ocspURIs{"http://ocsp.standin.test"};
  /// Seconds since 1970; 0: a year after the stand-in's now.
  int64_t validTo = 0;
  int64_t scal = 1;
  int64_t multisign = 1;
  std::string profileName = "Personal signing";
  std::string profileDescription = "Signing on the remote service";
  std::string profileType = "PERSONAL";
  std::string authorityName = "STANDIN-CA";
  std::string authorityDescription = "The stand-in's authority";
  std::string email;
  std::string phone;
  /// Kept hashed.
  std::string passphrase = "Passphrase-1";
  bool trialEnabled = false;
  std::string iccid;
  /// How the activation's challenge asks to be signed.
  std::string challengeHashOID = "2.16.840.1.101.3.4.2.1";
  bool challengePSS = false;
  /// The whole list entry in place of the one made (its "credentialID" is not added).
  std::optional<JSON> listEntry;
};
/// The seeded credential's identifier, the next free integer.
int64_t seedCredential(StandIn& standIn, const CredentialSeed& seed);
/// "kakChanged" as the list now sends it (null when none), or nothing for an unknown credential.
std::optional<JSON> credentialKakChanged(StandIn& standIn, int64_t credentialID);
/// Whether the credential's passphrase is `passphrase`.
bool credentialPassphraseIs(StandIn& standIn, int64_t credentialID, const std::string& passphrase);

/// A message in the owner's inbox, as "/messages/list" gives it back.
void addMessage(StandIn& standIn, const std::string& owner, const JSON& message);

}  // namespace standin
