#pragma once

#include "KORVANE_PELLIX/asn1/ASN1Error.h"
#include "KORVANE_PELLIX/asn1/ASN1Object.h"
#include "KORVANE_PELLIX/asn1/OID.h"
#include "KORVANE_PELLIX/asn1/OptionalList.h"
#include "KORVANE_PELLIX/asn1/X509PublicKey.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ASN1DistinguishedNames;
class X509Extension;

/// A read-only view of one X.509 certificate over its decoded tree. Every field is read from
/// the tree on each call; no reader throws or changes anything. Copies share the tree.
class X509Certificate {
 public:
  class BasicConstraintExtension;
  class SubjectKeyIdentifierExtension;
  class AuthorityInfoAccessExtension;
  class AuthorityKeyIdentifierExtension;
  class CertificatePoliciesExtension;
  class CRLDistributionPointsExtension;

  struct AuthorityInfoAccess {
    std::string method;    // dotted OID of the access method
    std::string location;  // the access location as a general name's text
    friend bool operator==(const AuthorityInfoAccess&, const AuthorityInfoAccess&) = default;
  };
  struct CertificatePolicyQualifier {
    std::string oid;
    std::optional<std::string> value;
    friend bool operator==(const CertificatePolicyQualifier&, const CertificatePolicyQualifier&) = default;
  };
  struct CertificatePolicy {
    std::string oid;
    std::optional<std::vector<CertificatePolicyQualifier>> qualifiers;  // absent without a qualifier list
    friend bool operator==(const CertificatePolicy&, const CertificatePolicy&) = default;
  };

  using ExtensionFactory = std::function<std::shared_ptr<X509Extension>(std::shared_ptr<ASN1Object> block)>;

  /// From DER. Throws `outOfBuffer` when the DER ends inside a content, `parseError` when its
  /// first node has no children, it nests too deep, or it (as any input below) is longer than
  /// `ASN1DERDecoder::maximumInputLength`.
  static X509Certificate fromDER(const Data& der);
  /// From PEM when the bytes are UTF-8 text holding a BEGIN CERTIFICATE line, else from DER.
  static X509Certificate fromData(const Data& data);
  /// From PEM text; `parseError` when it yields no DER.
  static X509Certificate fromPEM(const Data& pem);
  /// Over an already decoded Certificate node; `parseError` when it has no children.
  static X509Certificate fromASN1(std::shared_ptr<ASN1Object> certificate);
  /// `fromData` that never throws, for callers that only show a certificate: nothing, with the
  /// reason logged at ERROR, when the bytes give none.
  static std::optional<X509Certificate> parse(const Data& data);
  /// The DER of every BEGIN/END CERTIFICATE block, one after the other; nothing for non-ASCII
  /// input, input without a block, or Base64 that does not decode strictly.
  static std::optional<Data> derFromPEM(const Data& pem);

  /// Every top-level node decoded from the input, the certificate first.
  const std::vector<std::shared_ptr<ASN1Object>>& asn1() const { return asn1_; }
  /// The TBSCertificate.
  const std::shared_ptr<ASN1Object>& block1() const { return block1_; }
  /// The six extension OIDs that have their own class (the same table for every certificate).
  static const std::map<std::string, ExtensionFactory, std::less<>>& oidExtensionMap();

  std::string description() const;
  /// Strictly between notBefore and notAfter; false when either is missing.
  bool isValid(Date date) const;
  int64_t version() const;
  OptionalList<Data> serialNumber() const;

  std::optional<std::string> issuerName() const;
  std::vector<std::string> issuerAttributeOIDs() const;
  /// The first value of that attribute in the issuer.
  std::optional<std::string> issuer(std::string_view oid) const;
  std::optional<std::string> issuer(OID knownOID) const;
  std::optional<std::string> issuer(const ASN1DistinguishedNames& dn) const;

  std::optional<std::string> subjectName() const;
  std::vector<std::string> subjectAttributeOIDs() const;
  /// Every value of that attribute in the subject, in order; nothing (never an empty list) when
  /// there is none.
  OptionalList<std::vector<std::string>> subject(std::string_view oid) const;
  OptionalList<std::vector<std::string>> subject(OID knownOID) const;
  OptionalList<std::vector<std::string>> subject(const ASN1DistinguishedNames& dn) const;

  std::optional<Date> notBefore() const;
  std::optional<Date> notAfter() const;
  OptionalList<Data> signatureValue() const;
  std::optional<std::string> signatureAlgorithmName() const;
  std::optional<std::string> signatureAlgorithmOID() const;
  /// Never found.
  OptionalList<Data> signatureAlgorithmParameters() const { return std::nullopt; }
  /// digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment, keyAgreement,
  /// keyCertSign, cRLSign, encipherOnly; all false without the extension.
  std::array<bool, 8> keyUsage() const;
  std::vector<std::string> extendedKeyUsage() const;
  std::vector<std::string> subjectAltNames() const;
  std::vector<std::string> issuerAltNames() const;
  std::optional<X509PublicKey> publicKey() const;
  std::vector<std::string> criticalExtensionOIDs() const;
  std::vector<std::string> nonCriticalExtensionOIDs() const;
  /// The Extension SEQUENCEs inside the [3] field, found by its tag, so that unique
  /// identifiers in front of it do not hide them.
  OptionalList<ASN1Object::Children> extensionBlocks() const;
  std::shared_ptr<X509Extension> extensionObject(OID knownOID) const;
  /// The extension of that OID, as its own class when it has one (X509Extension.h declares
  /// them); nothing when absent.
  std::shared_ptr<X509Extension> extensionObject(std::string_view oid) const;

 private:
  X509Certificate(std::vector<std::shared_ptr<ASN1Object>> asn1, std::shared_ptr<ASN1Object> block1)
      : asn1_(std::move(asn1)), block1_(std::move(block1)) {}

  std::shared_ptr<ASN1Object> extensionsField() const;
  std::vector<std::string> extensionOIDs(bool critical) const;

  std::vector<std::shared_ptr<ASN1Object>> asn1_;
  std::shared_ptr<ASN1Object> block1_;
};
