#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

/// The object identifiers known by name, each carrying its dotted text.
class OID {
 public:
  enum Value : uint8_t {
    etsiQcsCompliance,
    etsiQcsRetentionPeriod,
    etsiQcsQcSSCD,
    dsa,
    ecPublicKey,
    prime256v1,
    ecdsaWithSHA256,
    ecdsaWithSHA512,
    rsaEncryption,
    sha256WithRSAEncryption,
    md5WithRSAEncryption,
    sha1WithRSAEncryption,
    sha1,
    pkcsSha256,
    sha2Family,
    sha3_244,
    sha3_256,
    sha3_384,
    md5,
    pkcs7data,
    pkcs7signedData,
    pkcs7envelopedData,
    emailAddress,
    signingCertificateV2,
    contentType,
    messageDigest,
    signingTime,
    certificateExtension,
    jurisdictionLocalityName,
    jurisdictionStateOrProvinceName,
    jurisdictionCountryName,
    authorityInfoAccess,
    qcStatements,
    cps,
    unotice,
    serverAuth,
    clientAuth,
    ocsp,
    caIssuers,
    dateOfBirth,
    sha256,
    VeriSignEVpolicy,
    extendedValidation,
    organizationValidated,
    subjectKeyIdentifier,
    keyUsage,
    subjectAltName,
    issuerAltName,
    basicConstraints,
    cRLDistributionPoints,
    certificatePolicies,
    authorityKeyIdentifier,
    extKeyUsage,
    subjectDirectoryAttributes,
    commonName,
    surname,
    serialNumber,
    countryName,
    localityName,
    stateOrProvinceName,
    streetAddress,
    organizationName,
    organizationalUnitName,
    businessCategory,
    postalCode,
    givenName,
    dnQualifier,
    domainComponent,
    userId
  };
  static constexpr size_t caseCount = 69;

  constexpr OID(Value value) : value_(value) {}  // NOLINT: a case converts as in an enum

  /// The case whose dotted text is exactly `rawValue` (no normalisation), else nothing.
  static std::optional<OID> fromRaw(std::string_view rawValue);
  /// Every case, in declaration order.
  static const std::array<OID, caseCount>& allCases();

  std::string_view rawValue() const;
  /// The case name ("sha256WithRSAEncryption"): the only display text of a known OID.
  std::string_view name() const;
  constexpr Value value() const { return value_; }

  friend constexpr bool operator==(OID a, OID b) { return a.value_ == b.value_; }

 private:
  Value value_;
};

template <>
struct std::hash<OID> {
  size_t operator()(OID oid) const noexcept { return std::hash<uint8_t>()(oid.value()); }
};
