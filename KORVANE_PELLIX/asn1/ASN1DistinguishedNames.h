/*
 * Pairs the OID text of a distinguished-name attribute with its short label, as compile-time
 * constants. A lookup can take one of the constants and read the OID to match on through oid() and
 * the label through representation(). The objects are immutable and own no text, so copying one
 * costs two string views.
 */
#pragma once

#include <string_view>

/// A named attribute of a distinguished name, as the certificate's attribute lookups take it.
class ASN1DistinguishedNames {
 public:
  // Keeps views, not copies: the characters behind both arguments must outlive the object. String
  // literals, as used for the constants below, live for the whole program.
  constexpr ASN1DistinguishedNames(std::string_view oid, std::string_view representation)
      : oid_(oid), representation_(representation) {}

  constexpr std::string_view oid() const { return oid_; }
  constexpr std::string_view representation() const { return representation_; }

  // Only declared here, because the class is still incomplete at this point and cannot have
  // constexpr members of its own type. The definitions follow the class.
  static const ASN1DistinguishedNames commonName;
  static const ASN1DistinguishedNames dnQualifier;
  static const ASN1DistinguishedNames serialNumber;
  static const ASN1DistinguishedNames givenName;
  static const ASN1DistinguishedNames surname;
  static const ASN1DistinguishedNames organizationalUnitName;
  static const ASN1DistinguishedNames organizationName;
  static const ASN1DistinguishedNames streetAddress;
  static const ASN1DistinguishedNames localityName;
  static const ASN1DistinguishedNames stateOrProvinceName;
  static const ASN1DistinguishedNames countryName;
  static const ASN1DistinguishedNames emailAddress;

 private:
  std::string_view oid_;
  std::string_view representation_;
};

// `inline` lets several source files include these definitions without a duplicate-symbol error,
// and `constexpr` makes them ready before any dynamic initialisation runs. The labels are spelled
// as in ASN1DistinguishedNameFormatter::shortName(), so a changed label has to be changed in both
// places to keep them equal.
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::commonName{"2.5.4.3", "CN"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::dnQualifier{"2.5.4.46", "DNQ"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::serialNumber{"2.5.4.5", "SERIALNUMBER"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::givenName{"2.5.4.42", "GIVENNAME"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::surname{"2.5.4.4", "SURNAME"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::organizationalUnitName{"2.5.4.11", "OU"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::organizationName{"2.5.4.10", "O"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::streetAddress{"2.5.4.9", "STREET"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::localityName{"2.5.4.7", "L"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::stateOrProvinceName{"2.5.4.8", "ST"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::countryName{"2.5.4.6", "C"};
inline constexpr ASN1DistinguishedNames ASN1DistinguishedNames::emailAddress{"1.2.840.113549.1.9.1", "E"};
